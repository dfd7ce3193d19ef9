# A desktop for the "delivery on, session locked" rows: a bus of its own (also standing in for
# the system bus), an unlocked Secret Service, logind with one active session (python-dbusmock),
# and the stand-in backend the stand-in build was configured for. sign_in() leaves a home as a
# sign-in with ads enabled leaves it; lock() locks the session as a screen locker does.
import json
import os
import re
import ssl
import subprocess
import time
import urllib.request
import uuid

SYSTEM_PYTHON = "/usr/bin/python3"  # the system's, which has gi and dbusmock
here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(os.path.dirname(here))
DATA_FOLDER = ".local/share/com.orvane.desktop"


def cache_setting(build, name):
    with open(os.path.join(build, "CMakeCache.txt")) as f:
        found = re.search(rf"^{name}:[A-Z]+=(.*)$", f.read(), re.M)
    return found.group(1) if found else ""


def until(what, done, timeout=30):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if done():
            return
        time.sleep(0.05)
    raise RuntimeError(f"{what} did not happen in {timeout} s")


class LockedSession:
    def __init__(self, build):
        self.backend = cache_setting(build, "ORVANE_BACKEND_URL")
        self.key = cache_setting(build, "ORVANE_PUBLISHABLE_KEY")
        ca = cache_setting(build, "ORVANE_EXTRA_ROOTS_PEM")
        if not re.fullmatch(r"https://127\.0\.0\.1:\d+", self.backend) or not os.path.exists(ca):
            raise RuntimeError(f"{build} is not configured for the stand-in (see bench/run)")
        self.ca = ssl.create_default_context(cafile=ca)
        self.tls_dir = os.path.dirname(ca)
        self.processes = []

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.__exit__()
            raise
        return self

    def __exit__(self, *_):
        for process in reversed(self.processes):
            process.terminate()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()

    def _spawn(self, argv, env=None, **options):
        process = subprocess.Popen(argv, env=dict(os.environ, **(env or {})), **options)
        self.processes.append(process)
        return process

    def _start(self):
        bus = self._spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                          stdout=subprocess.PIPE, text=True)
        address = bus.stdout.readline().strip()
        # The program's bus for both: logind is asked on the system bus.
        self.env = {"DBUS_SESSION_BUS_ADDRESS": address, "DBUS_SYSTEM_BUS_ADDRESS": address}

        port = self.backend.rsplit(":", 1)[1]
        stand_in = self._spawn(["node", os.path.join(root, "testing/backend/server.mjs"),
                                "--tls-dir", self.tls_dir, "--port", port,
                                "--publishable-key", self.key],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        announced = stand_in.stdout.readline()
        if '"port"' not in announced:
            raise RuntimeError(f"the stand-in did not start on port {port} (in use?): {announced}")

        self._spawn([SYSTEM_PYTHON, "-m", "dbusmock", "--template", "logind"], env=self.env,
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        until("logind", lambda: self._owned("org.freedesktop.login1"))
        added = self._gdbus("--dest", "org.freedesktop.login1", "--object-path",
                            "/org/freedesktop/login1", "--method",
                            "org.freedesktop.DBus.Mock.AddSession", "auto", "seat0",
                            str(os.getuid()), "bench", "true")
        self.session_path = re.search(r"'(/[^']+)'", added).group(1)

    def _gdbus(self, *args):
        return subprocess.run(["gdbus", "call", "--session", *args], env=dict(os.environ, **self.env),
                              capture_output=True, text=True, check=True).stdout

    def _owned(self, name):
        return "true" in self._gdbus("--dest", "org.freedesktop.DBus", "--object-path",
                                     "/org/freedesktop/DBus", "--method",
                                     "org.freedesktop.DBus.NameHasOwner", name)

    def _control(self, route, body):
        request = urllib.request.Request(f"{self.backend}/__control/{route}", method="POST",
                                         data=json.dumps(body).encode(),
                                         headers={"content-type": "application/json"})
        with urllib.request.urlopen(request, context=self.ca) as reply:
            return json.load(reply)

    def sign_in(self, home, env):
        """A signed-in session in the home's Secret Service and a saved record with ads enabled
        for its account. The keyring runs in that home until the desktop stops."""
        env = dict(env, **self.env)
        keyring = self._spawn(["gnome-keyring-daemon", "--foreground", "--unlock",
                               "--components=secrets"], env=env, stdin=subprocess.PIPE,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # --unlock reads the new keyring's password until its input closes.
        keyring.stdin.write(b"orvane-bench")
        keyring.stdin.close()
        until("the Secret Service", lambda: self._owned("org.freedesktop.secrets"))
        until("the default keyring", lambda: "collection" in self._gdbus(
            "--dest", "org.freedesktop.secrets", "--object-path", "/org/freedesktop/secrets",
            "--method", "org.freedesktop.Secret.Service.ReadAlias", "default"))

        session = self._control("session", {})
        item = {"access_token": session["access_token"], "refresh_token": session["refresh_token"],
                "expires_at": session["expires_at"], "project_url": self.backend}
        subprocess.run([SYSTEM_PYTHON, os.path.join(here, "keychain_item.py")], env=env,
                       input=json.dumps(item), text=True, check=True)

        folder = os.path.join(home, DATA_FOLDER)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "production-preferences.json"), "w") as f:
            json.dump({"device_id": str(uuid.uuid4()), "account_id": session["user_id"],
                       "preferences": {"enabled": True, "mode": "menu",
                                       "display_interval_minutes": 1, "sound": True,
                                       "quiet": False, "quiet_start": 22, "quiet_end": 8},
                       "last_ad_shown_at_ms": 0}, f)
        return env

    def lock(self):
        self._gdbus("--dest", "org.freedesktop.login1", "--object-path", self.session_path,
                    "--method", "org.freedesktop.login1.Session.SetLockedHint", "true")
