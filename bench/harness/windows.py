# Starting a windowed program in a home of its own, and waiting for its window to show.
import os
import shutil
import signal
import subprocess
import tempfile
import time


class Program:
    """A program started in a fresh home; stop() ends it and everything it started."""

    def __init__(self, argv):
        self.home = tempfile.mkdtemp(prefix="orvane-bench-")
        env = dict(os.environ, HOME=self.home)
        for name, sub in (("XDG_CONFIG_HOME", ".config"), ("XDG_DATA_HOME", ".local/share"),
                          ("XDG_CACHE_HOME", ".cache"), ("XDG_STATE_HOME", ".local/state")):
            env[name] = os.path.join(self.home, sub)
            os.makedirs(env[name], exist_ok=True)
        self.started = time.monotonic()
        self.process = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL,
                                        stderr=open(os.path.join(self.home, "stderr"), "w"),
                                        start_new_session=True)

    @property
    def pid(self):
        return self.process.pid

    def seconds_to_window(self, timeout=60):
        """From the start to the first visible window of the process, polled every 5 ms."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError(f"{self.process.args[0]} ended: {self.stderr()}")
            shown = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.pid)],
                                   capture_output=True, text=True)
            if shown.stdout.strip():
                return time.monotonic() - self.started
            time.sleep(0.005)
        raise RuntimeError(f"{self.process.args[0]} showed no window in {timeout} s")

    def stderr(self):
        with open(os.path.join(self.home, "stderr")) as f:
            return f.read()[-2000:]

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
