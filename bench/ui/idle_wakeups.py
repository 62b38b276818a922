#!/usr/bin/python3
"""How often the idle tavelle wakes up: the real program on a private desktop, once typing with
nobody at the keyboard and no window open, once with the welcome window waiting for
accessibility. Counts the context switches of every thread of the process over a stretch of
time (/proc/PID/task/*/status) and prints wake-ups per second, per thread and in all.
usage: idle_wakeups.py TAVELLE [SECONDS]"""

import os
import sys
import time

top = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(top, "tests", "e2e"))
import harness  # noqa: E402


def switches(pid):
    counts = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/comm") as f:
                name = f.read().strip()
            total = 0
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
            counts[tid] = (name, total)
        except OSError:
            continue
    return counts


def measure(pid, seconds):
    before = switches(pid)
    time.sleep(seconds)
    after = switches(pid)
    rows = []
    for tid, (name, total) in after.items():
        start = before.get(tid, (name, 0))[1]
        rows.append((name + ("" if tid != str(pid) else " (main)"), (total - start) / seconds))
    return rows


def report(title, rows):
    print(f"{title}: {sum(rate for _, rate in rows):.2f} wake-ups/s")
    for name, rate in sorted(rows, key=lambda r: -r[1]):
        if rate > 0:
            print(f"  {name:24} {rate:6.2f}/s")


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    tavelle = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 30
    if harness.missing_tools():
        print("missing: " + ", ".join(harness.missing_tools()))
        return harness.SKIP
    with harness.Session(tavelle) as s:
        s.start_tavelle()
        time.sleep(3)  # past the start's own work
        report("typing, idle", measure(s.tavelle.pid, seconds))
        s.stop_tavelle()
    with harness.Session(tavelle) as s:
        s.set_accessibility(False)
        env = dict(s.env, LANG=s.lang)
        s.tavelle_log = open(os.path.join(s.tmp, "tavelle.log"), "w+")
        s.tavelle = s.spawn([tavelle], env=env, stdout=s.tavelle_log,
                            stderr=harness.subprocess.STDOUT)
        time.sleep(4)
        if s.tavelle.poll() is not None:
            print("tavelle exited: " + s.tavelle_output())
            return 1
        report("welcome window waiting for accessibility", measure(s.tavelle.pid, seconds))
        s.stop_tavelle()
    return 0


if __name__ == "__main__":
    sys.exit(main())
