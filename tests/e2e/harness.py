"""A private X11 desktop for end-to-end tests: Xvfb, a session bus, the accessibility bus,
real applications, the real tavelle, and xdotool typing into them.

Every process started here runs in its own process group and carries a marker in its
environment; teardown ends the groups and then every process that still carries the marker,
so nothing is left behind, also when a test fails or times out.
"""

import argparse
import ctypes
import os
import shutil
import signal
import subprocess
import tempfile
import time
import uuid

MARKER = "TAVELLE_E2E_SESSION"
DRIVER = "TAVELLE_E2E_DRIVER"
SKIP = 77  # CTest's skip code (SKIP_RETURN_CODE)


class Failure(Exception):
    pass


def expect(received, wanted, what):
    if received != wanted:
        raise Failure(f"{what}:\n  wanted   {wanted!r}\n  received {received!r}")


def required_tools():
    return ["Xvfb", "xdotool", "dbus-daemon", "gdbus", "zenity", "xterm", "setxkbmap"]


def missing_tools():
    missing = [tool for tool in required_tools() if shutil.which(tool) is None]
    if not os.path.exists("/usr/libexec/at-spi-bus-launcher"):
        missing.append("at-spi-bus-launcher")
    return missing


def _environ_of(pid):
    try:
        with open(f"/proc/{pid}/environ", "rb") as f:
            entries = f.read().split(b"\0")
    except OSError:
        return {}
    env = {}
    for entry in entries:
        key, _, value = entry.partition(b"=")
        env[key.decode(errors="replace")] = value.decode(errors="replace")
    return env


def _marked_processes(predicate):
    pids = []
    for name in os.listdir("/proc"):
        if not name.isdigit() or int(name) == os.getpid():
            continue
        env = _environ_of(int(name))
        if MARKER in env and predicate(env):
            pids.append(int(name))
    return pids


def _alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().split(")")[-1].split()[0] != "Z"
    except OSError:
        return False


def reap_orphans():
    """Ends what an earlier driver that was killed outright left behind."""
    def orphaned(env):
        try:
            return not _alive(int(env.get(DRIVER, "0")))
        except ValueError:
            return True
    for pid in _marked_processes(orphaned):
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass


class Session:
    """One private desktop. Use as a context manager."""

    def __init__(self, tavelle, lang="en_US.UTF-8", layout=None):
        self.tavelle_path = tavelle
        self.lang = lang
        self.layout = layout
        self.id = uuid.uuid4().hex
        self.groups = []  # process group ids to end
        self.tavelle = None
        self.tavelle_log = None
        self.launcher = None  # the accessibility bus's launcher on the session bus
        self.tmp = None
        self.env = None

    # -- lifecycle ---------------------------------------------------------------------------

    def __enter__(self):
        reap_orphans()
        self.tmp = tempfile.mkdtemp(prefix="tavelle-e2e-")
        try:
            self._start_desktop()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        if self.tavelle and self.tavelle.poll() is None:
            self.stop_tavelle()
        for group in reversed(self.groups):
            try:
                os.killpg(group, signal.SIGTERM)
            except OSError:
                pass
        deadline = time.monotonic() + 2
        while time.monotonic() < deadline and any(self._group_alive(g) for g in self.groups):
            time.sleep(0.05)
        for group in self.groups:
            try:
                os.killpg(group, signal.SIGKILL)
            except OSError:
                pass
        # Daemons that left their group (the accessibility bus's own dbus-daemon).
        for pid in _marked_processes(lambda env: env.get(MARKER) == self.id):
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        self.groups = []
        if self.tmp:
            shutil.rmtree(self.tmp, ignore_errors=True)
            self.tmp = None

    @staticmethod
    def _group_alive(group):
        try:
            os.killpg(group, 0)
            return True
        except OSError:
            return False

    def remaining_processes(self):
        return _marked_processes(lambda env: env.get(MARKER) == self.id)

    # -- processes -----------------------------------------------------------------------------

    def spawn(self, args, env=None, **kwargs):
        kwargs.setdefault("stdin", subprocess.DEVNULL)
        process = subprocess.Popen(args, env=env or self.env, start_new_session=True, **kwargs)
        self.groups.append(process.pid)
        return process

    def run(self, args, timeout=10, check=True, env=None):
        result = subprocess.run(args, env=env or self.env, stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, timeout=timeout,
                                start_new_session=True)
        if check and result.returncode != 0:
            raise Failure(f"{args[0]} failed ({result.returncode}): {result.stderr.strip()}")
        return result

    def _start_desktop(self):
        base = dict(os.environ)
        for name in ["DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "NO_AT_BRIDGE", "WAYLAND_DISPLAY",
                     "GTK_MODULES", "XAUTHORITY", "AT_SPI_BUS_ADDRESS", "LANGUAGE", "LC_ALL",
                     "LC_MESSAGES", "LC_CTYPE"]:
            base.pop(name, None)
        home = os.path.join(self.tmp, "home")
        runtime = os.path.join(self.tmp, "run")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        base.update({MARKER: self.id, DRIVER: str(os.getpid()), "HOME": home,
                     "XDG_RUNTIME_DIR": runtime, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                     "XDG_CACHE_HOME": os.path.join(home, ".cache"),
                     "XDG_DATA_HOME": os.path.join(home, ".local/share"),
                     # Applications run in a locale every machine has; tavelle gets the
                     # language of the case (it only reads the variables).
                     "LANG": "C.UTF-8", "GTK_IM_MODULE": "gtk-im-context-simple",
                     "GDK_BACKEND": "x11", "GSETTINGS_BACKEND": "memory",
                     "NO_AT_BRIDGE": "0"})
        base.pop("NO_AT_BRIDGE")

        # Xvfb picks a free display itself and tells its number.
        read_fd, write_fd = os.pipe()
        self.spawn(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x800x24",
                    "-nolisten", "tcp", "-noreset"], env=base, pass_fds=(write_fd,),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = self._read_line(read_fd, 10, "Xvfb did not start")
        base["DISPLAY"] = ":" + number

        bus_fd, bus_write = os.pipe()
        self.spawn(["dbus-daemon", "--session", "--nofork", f"--print-address={bus_write}"],
                   env=base, pass_fds=(bus_write,), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
        os.close(bus_write)
        base["DBUS_SESSION_BUS_ADDRESS"] = self._read_line(bus_fd, 10, "no session bus")
        self.env = base

        self.launcher = self.spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._wait(lambda: self.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus",
                                     "--object-path", "/org/a11y/bus", "--method",
                                     "org.a11y.Bus.GetAddress"], check=False,
                                    timeout=5).returncode == 0, 10, "no accessibility bus")
        self.set_accessibility(True)
        if self.layout:
            self.set_layout(*self.layout)

    def set_accessibility(self, enabled):
        self.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path",
                  "/org/a11y/bus", "--method", "org.freedesktop.DBus.Properties.Set",
                  "org.a11y.Status", "IsEnabled", "<true>" if enabled else "<false>"])

    @staticmethod
    def _read_line(fd, timeout, message):
        import select
        data = b""
        deadline = time.monotonic() + timeout
        with os.fdopen(fd, "rb", buffering=0) as stream:
            while b"\n" not in data:
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([stream], [], [], left)[0]:
                    raise Failure(message)
                chunk = stream.read(4096)
                if not chunk:
                    raise Failure(message)
                data += chunk
        return data.split(b"\n")[0].decode().strip()

    @staticmethod
    def _wait(condition, timeout, message, step=0.05):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if condition():
                return
            time.sleep(step)
        raise Failure(message)

    # -- tavelle ---------------------------------------------------------------------------------

    def start_tavelle(self, extra_env=None):
        env = dict(self.env)
        env["LANG"] = self.lang
        env.update(extra_env or {})
        self.tavelle_log = open(os.path.join(self.tmp, "tavelle.log"), "w+")
        self.tavelle = self.spawn([self.tavelle_path], env=env, stdout=self.tavelle_log,
                                  stderr=subprocess.STDOUT)
        self._wait(lambda: "typing quotes" in self.tavelle_output() or
                   self.tavelle.poll() is not None, 15, "tavelle did not start")
        if self.tavelle.poll() is not None:
            raise Failure("tavelle exited: " + self.tavelle_output())

    def tavelle_output(self):
        if not self.tavelle_log:
            return ""
        self.tavelle_log.flush()
        with open(self.tavelle_log.name) as f:
            return f.read()

    def stop_tavelle(self, sig=signal.SIGTERM):
        """Ends tavelle with sig and answers its exit status."""
        if not self.tavelle:
            return None
        try:
            self.tavelle.send_signal(sig)
            return self.tavelle.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.tavelle.kill()
            self.tavelle.wait()
            raise Failure("tavelle did not stop on " + signal.Signals(sig).name)

    # -- keyboard and windows ------------------------------------------------------------------

    def set_layout(self, layout, variant=""):
        args = ["setxkbmap", "-layout", layout]
        if variant:
            args += ["-variant", variant]
        self.run(args)

    def type(self, text, delay=12):
        self.run(["xdotool", "type", "--delay", str(delay), "--", text],
                 timeout=60 + len(text) * (delay + 5) / 1000)

    def key(self, *keys, delay=12):
        self.run(["xdotool", "key", "--delay", str(delay)] + list(keys))

    def map_key(self, *keysyms):
        """Gives the lowest empty keycode these keysyms, one per level, as a keyboard that has
        the key, and answers the keycode. The applications get a moment to read the keymap."""
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
        x11.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int,
                                            ctypes.POINTER(ctypes.c_int)]
        x11.XStringToKeysym.restype = ctypes.c_ulong
        display = x11.XOpenDisplay(self.env["DISPLAY"].encode())
        if not display:
            raise Failure("cannot open the display to map a key")
        try:
            low, high, per = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
            x11.XDisplayKeycodes(ctypes.c_void_p(display), ctypes.byref(low), ctypes.byref(high))
            count = high.value - low.value + 1
            syms = x11.XGetKeyboardMapping(display, low.value, count, ctypes.byref(per))
            empty = [low.value + k for k in range(count)
                     if not any(syms[k * per.value + c] for c in range(per.value))]
            x11.XFree(syms)
            if not empty:
                raise Failure("no empty keycode to map a key on")
            wanted = (ctypes.c_ulong * len(keysyms))(
                *[x11.XStringToKeysym(name.encode()) for name in keysyms])
            x11.XChangeKeyboardMapping(ctypes.c_void_p(display), empty[0], len(keysyms), wanted,
                                       1)
            x11.XSync(ctypes.c_void_p(display), 0)
        finally:
            x11.XCloseDisplay(ctypes.c_void_p(display))
        time.sleep(0.5)
        return empty[0]

    def click(self, window):
        self.run(["xdotool", "mousemove", "--window", window, "20", "20", "click", "1"])

    def window_of(self, process, timeout=15):
        found = []

        def look():
            result = self.run(["xdotool", "search", "--onlyvisible", "--pid", str(process.pid)],
                              check=False, timeout=5)
            found[:] = [w for w in result.stdout.split() if w]
            return bool(found) or process.poll() is not None
        self._wait(look, timeout, "the application showed no window", step=0.1)
        if not found:
            raise Failure("the application exited before showing a window")
        return found[-1]

    def focus(self, window):
        self.run(["xdotool", "windowfocus", "--sync", window])


class App:
    """A real application whose text comes back on Return."""

    def __init__(self, session, args, output=None, env=None):
        self.session = session
        self.output = output
        self.process = session.spawn(args, env=env, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL)
        self.window = session.window_of(self.process)
        # Let the toolkit finish mapping and register with the accessibility bus.
        time.sleep(0.3)
        session.focus(self.window)
        time.sleep(0.2)

    def finish(self, timeout=10):
        """Presses Return and answers what the application received."""
        self.session.key("Return")
        try:
            out, _ = self.process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the application did not finish")
        if self.output:
            with open(self.output, encoding="utf-8", errors="replace") as f:
                return f.read()
        return out.decode("utf-8", errors="replace").rstrip("\n")


def zenity_entry(session, password=False):
    args = ["zenity", "--password"] if password else ["zenity", "--entry", "--text=Text"]
    return App(session, args)


def xterm_line(session):
    out = os.path.join(session.tmp, "xterm.out")
    env = dict(session.env)
    env["LC_ALL"] = "C.UTF-8"
    script = f'IFS= read -r line; printf "%s" "$line" > "{out}"'
    return App(session, ["xterm", "-u8", "-e", "sh", "-c", script], output=out, env=env)


# -- running one case ------------------------------------------------------------------------------

def case_arguments(names, add_options=None):
    """The command line of a case runner: the case (or "list"), tavelle and a time limit."""
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(names) + ["list"])
    parser.add_argument("--tavelle", default="tavelle")
    parser.add_argument("--timeout", type=float, default=120)
    if add_options:
        add_options(parser)
    return parser.parse_args()


def run_one(name, body, timeout, missing=(), expected_failure=None):
    """Runs body() within timeout seconds and reports it in one line; answers the exit code.

    An expected failure still runs: XFAIL when it fails and XPASS when it passes, both
    successful, so a fixed fault does not turn CI red by chance.
    """
    if missing:
        print("skipped: missing " + ", ".join(missing))
        return SKIP

    def too_long(*_):
        raise Failure(f"the case took longer than {timeout:.0f} s")
    signal.signal(signal.SIGALRM, too_long)
    signal.signal(signal.SIGTERM, too_long)
    signal.alarm(int(timeout))
    started = time.monotonic()
    try:
        body()
    except Failure as failure:
        if expected_failure:
            print(f"XFAIL {name}: {expected_failure}\n  {failure}")
            return 0
        print(f"FAILED {name}: {failure}")
        return 1
    finally:
        signal.alarm(0)
    took = time.monotonic() - started
    if expected_failure:
        print(f"XPASS {name} in {took:.1f} s: passes although expected to fail "
              f"({expected_failure})")
        return 0
    print(f"passed {name} in {took:.1f} s")
    return 0
