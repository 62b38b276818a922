#!/usr/bin/env python3
"""How often an idle tavelle wakes up, per thread and in all.

Starts the built tavelle in a private headless session (Xvfb, a session bus, the accessibility
bus), lets it idle, and counts its context switches (voluntary and involuntary, from
/proc/PID/task/*/status) over the measured seconds. Two runs:

  no window  the accessibility bus on, started as at login (--autostart): no window opens
  welcome    the accessibility bus off: the welcome window waits for it

A thread switches out each time it blocks: a timer's wake-up counts once, a blocking round trip
to the X server or a bus during it once more. The session has no tray and no window manager.

Usage: bench/idle/wakeups.py [--seconds N] [--settle S] [--display N] [--only RUN] [TAVELLE]
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import uuid

MARKER = "TAVELLE_WAKEUPS_SESSION"


def read_threads(pid):
    """{tid: (name, (voluntary, involuntary))} of every thread of pid."""
    threads = {}
    try:
        tids = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return threads
    for tid in tids:
        try:
            with open(f"/proc/{pid}/task/{tid}/comm") as f:
                name = f.read().strip()
            counts = {}
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        counts[line.split(":")[0]] = int(line.split()[1])
            switches = (counts["voluntary_ctxt_switches"], counts["nonvoluntary_ctxt_switches"])
        except (OSError, ValueError, KeyError):
            continue  # the thread ended meanwhile
        threads[int(tid)] = (name, switches)
    return threads


def marked_processes(marker):
    pids = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/environ", "rb") as f:
                env = f.read().split(b"\0")
        except OSError:
            continue
        if f"{MARKER}={marker}".encode() in env:
            pids.append(int(name))
    return pids


class Session:
    def __init__(self, display):
        self.display = display
        self.marker = uuid.uuid4().hex
        self.processes = []
        self.tmp = tempfile.mkdtemp(prefix="tavelle-wakeups-")
        self.env = None

    def spawn(self, args, env=None, **kwargs):
        process = subprocess.Popen(args, env=env or self.env, stdin=subprocess.DEVNULL,
                                   start_new_session=True, **kwargs)
        self.processes.append(process)
        return process

    def call(self, args, check=True):
        result = subprocess.run(args, env=self.env, stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, timeout=10)
        if check and result.returncode != 0:
            raise RuntimeError(f"{args[0]} failed: {result.stderr.strip()}")
        return result

    def start(self):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY", "XAUTHORITY",
                            "AT_SPI_BUS_ADDRESS", "GTK_MODULES", "NO_AT_BRIDGE", "LANGUAGE",
                            "LC_ALL", "LC_MESSAGES", "LC_CTYPE", "XDG_SESSION_TYPE",
                            "GTK_IM_MODULE", "QT_IM_MODULE", "XMODIFIERS")}
        home = os.path.join(self.tmp, "home")
        runtime = os.path.join(self.tmp, "run")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        env.update({MARKER: self.marker, "HOME": home, "XDG_RUNTIME_DIR": runtime,
                    "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                    "XDG_CACHE_HOME": os.path.join(home, ".cache"),
                    "XDG_DATA_HOME": os.path.join(home, ".local/share"),
                    "LANG": "C.UTF-8", "GSETTINGS_BACKEND": "memory"})
        if self.display is None:
            read_fd, write_fd = os.pipe()
            self.spawn(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x800x24",
                        "-nolisten", "tcp", "-noreset"], env=env, pass_fds=(write_fd,),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.close(write_fd)
            with os.fdopen(read_fd) as f:
                number = f.readline().strip()
            if not number:
                raise RuntimeError("Xvfb did not start")
            env["DISPLAY"] = ":" + number
        else:
            env["DISPLAY"] = f":{self.display}"
            # -displayfd with a fixed number: Xvfb tells the number once it listens.
            read_fd, write_fd = os.pipe()
            server = self.spawn(["Xvfb", env["DISPLAY"], "-displayfd", str(write_fd), "-screen",
                                 "0", "1280x800x24", "-nolisten", "tcp", "-noreset"], env=env,
                                pass_fds=(write_fd,), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
            os.close(write_fd)
            with os.fdopen(read_fd) as f:
                listening = f.readline().strip()
            if not listening or server.poll() is not None:
                raise RuntimeError(f"Xvfb could not take display {env['DISPLAY']}")
        read_fd, write_fd = os.pipe()
        self.spawn(["dbus-daemon", "--session", "--nofork", f"--print-address={write_fd}"],
                   env=env, pass_fds=(write_fd,), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            env["DBUS_SESSION_BUS_ADDRESS"] = f.readline().strip()
        self.env = env
        self.spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: self.call(["gdbus", "call", "--session", "--dest", "org.a11y.Bus",
                                    "--object-path", "/org/a11y/bus", "--method",
                                    "org.a11y.Bus.GetAddress"], check=False).returncode == 0,
                 "no accessibility bus")

    def set_accessibility(self, enabled):
        self.call(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path",
                   "/org/a11y/bus", "--method", "org.freedesktop.DBus.Properties.Set",
                   "org.a11y.Status", "IsEnabled", "<true>" if enabled else "<false>"])

    def windows_of(self, pid):
        if not shutil.which("xdotool"):
            return None
        result = self.call(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], check=False)
        names = []
        for window in result.stdout.split():
            names.append(self.call(["xdotool", "getwindowname", window], check=False)
                         .stdout.strip())
        return names

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except OSError:
                    pass
        deadline = time.monotonic() + 3
        for process in self.processes:
            try:
                process.wait(timeout=max(0.1, deadline - time.monotonic()))
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
        # The accessibility bus's own dbus-daemon leaves its group.
        for pid in marked_processes(self.marker):
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        shutil.rmtree(self.tmp, ignore_errors=True)


def wait_for(condition, message, timeout=10):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.05)
    raise RuntimeError(message)


def measure(tavelle, title, accessibility, args, options):
    session = Session(options.display)
    try:
        session.start()
        session.set_accessibility(accessibility)
        log = open(os.path.join(session.tmp, "tavelle.log"), "w+")
        process = session.spawn([tavelle] + args, stdout=log, stderr=subprocess.STDOUT)
        time.sleep(options.settle)
        if process.poll() is not None:
            log.seek(0)
            raise RuntimeError(f"tavelle exited ({process.returncode}): {log.read().strip()}")
        windows = session.windows_of(process.pid)
        before = read_threads(process.pid)
        started = time.monotonic()
        time.sleep(options.seconds)
        after = read_threads(process.pid)
        elapsed = time.monotonic() - started
        if process.poll() is not None:
            raise RuntimeError(f"tavelle exited while idling ({process.returncode})")
    finally:
        session.close()

    print(f"{title}: {elapsed:.1f} s idle" +
          ("" if windows is None else f", windows: {', '.join(windows) or 'none'}"))
    rows = []
    for tid in sorted(set(before) | set(after)):
        name = (after.get(tid) or before.get(tid))[0]
        if tid not in after:
            rows.append((name, tid, None, "ended"))
            continue
        start = before[tid][1] if tid in before else (0, 0)
        rates = tuple((a - b) / elapsed for a, b in zip(after[tid][1], start))
        rows.append((name, tid, rates, "" if tid in before else "new"))
    measured = [rates for _, _, rates, _ in rows if rates is not None]
    total = (sum(r[0] for r in measured), sum(r[1] for r in measured))
    print(f"  {'thread':<18} {'tid':>8} {'wake-ups/s':>11} {'voluntary':>10} {'involuntary':>12}")

    def line(name, tid, rates, note=""):
        if rates is None:
            return f"  {name:<18} {tid:>8} {'-':>11} {'':>10} {'':>12} {note}".rstrip()
        return (f"  {name:<18} {tid:>8} {rates[0] + rates[1]:>11.2f} {rates[0]:>10.2f} "
                f"{rates[1]:>12.2f} {note}").rstrip()

    for row in rows:
        print(line(*row))
    print(line("all", "", total))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("tavelle", nargs="?", help="the program (default: build/app/tavelle)")
    parser.add_argument("--seconds", type=float, default=30, help="idle time measured (30)")
    parser.add_argument("--settle", type=float, default=5,
                        help="seconds after the start before measuring (5)")
    parser.add_argument("--display", type=int, help="X display number (default: a free one)")
    parser.add_argument("--only", choices=["no-window", "welcome"], help="one run only")
    options = parser.parse_args()
    top = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    build = os.environ.get("TAVELLE_BUILD_DIR", os.path.join(top, "build"))
    tavelle = options.tavelle or os.path.join(build, "app", "tavelle")
    for tool in ["Xvfb", "dbus-daemon", "gdbus", "/usr/libexec/at-spi-bus-launcher", tavelle]:
        if not shutil.which(tool):
            sys.exit(f"missing: {tool}")
    if options.only in (None, "no-window"):
        measure(tavelle, "no window (accessibility on, --autostart)", True, ["--autostart"],
                options)
    if options.only in (None, "welcome"):
        measure(tavelle, "welcome window (accessibility off)", False, [], options)
    return 0


if __name__ == "__main__":
    sys.exit(main())
