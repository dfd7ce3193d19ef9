# Starting a windowed program in a home of its own, and waiting for its window and its
# workspace's first paint.
import os
import shutil
import signal
import subprocess
import tempfile
import time

POLL_SECONDS = 0.005


def fresh_home():
    """A temporary home with its XDG folders: (folder, the environment naming them)."""
    home = tempfile.mkdtemp(prefix="orvane-bench-")
    env = {"HOME": home}
    for name, sub in (("XDG_CONFIG_HOME", ".config"), ("XDG_DATA_HOME", ".local/share"),
                      ("XDG_CACHE_HOME", ".cache"), ("XDG_STATE_HOME", ".local/state")):
        env[name] = os.path.join(home, sub)
        os.makedirs(env[name], exist_ok=True)
    return home, env


class Program:
    """A program started in a fresh home (or the one given, with its environment); stop() ends
    it and everything it started. Its standard output goes to `stdout` in the home."""

    def __init__(self, argv, home=None, env=None):
        if home is None:
            home, env = fresh_home()
        self.home = home
        self.started = time.monotonic()
        self.process = subprocess.Popen(argv, env=dict(os.environ, **env),
                                        stdout=open(self.file("stdout"), "w"),
                                        stderr=open(self.file("stderr"), "w"),
                                        start_new_session=True)

    @property
    def pid(self):
        return self.process.pid

    def file(self, relative):
        return os.path.join(self.home, relative)

    def seconds_until(self, what, done, timeout=60):
        """From the start until done() holds, asked every 5 ms."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError(f"{self.process.args[0]} ended: {self.stderr()}")
            if done():
                return time.monotonic() - self.started
            time.sleep(POLL_SECONDS)
        raise RuntimeError(f"{self.process.args[0]}: no {what} in {timeout} s: {self.stderr()}")

    def seconds_to_window(self):
        """From the start to the first visible window of the process."""
        def shown():
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.pid)],
                                   capture_output=True, text=True)
            return bool(found.stdout.strip())
        return self.seconds_until("visible window", shown)

    def seconds_to_line(self, relative, text, what):
        """From the start until the file in the home holds a line with the text."""
        return self.seconds_until(what, lambda: text in (self.read(relative) or ""))

    def read(self, relative):
        try:
            with open(self.file(relative)) as f:
                return f.read()
        except OSError:
            return None

    def stderr(self):
        return (self.read("stderr") or "")[-2000:]

    def stop(self):
        try:
            os.killpg(self.process.pid, signal.SIGTERM)
            self.process.wait(timeout=10)
        except (ProcessLookupError, subprocess.TimeoutExpired):
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        shutil.rmtree(self.home, ignore_errors=True)
