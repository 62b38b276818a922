#!/usr/bin/env python3
"""Wake-ups of tavelle's threads while nobody types, printed (nothing is asserted): tavelle runs
under Xvfb with no window open; after it settled, the voluntary context switches of each of its
threads are counted over a period, and printed per second, per thread and in all.

Usage: bench/x11/idle_wakeups.py [BUILD_DIR] [--seconds N]
"""

import argparse
import collections
import os
import sys
import time

top = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.dont_write_bytecode = True  # no cache files in the source tree
sys.path.insert(0, os.path.join(top, "tests", "e2e"))
import harness  # noqa: E402


def switches(pid):
    """Per thread id: its name and its voluntary context switches so far."""
    threads = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/comm") as f:
                name = f.read().strip()
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        threads[tid] = (name, int(line.split()[1]))
        except OSError:
            pass  # the thread ended meanwhile
    return threads


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default=os.path.join(top, "build"))
    parser.add_argument("--seconds", type=float, default=30)
    parser.add_argument("--settle", type=float, default=5)
    args = parser.parse_args()
    tavelle = os.path.join(os.path.abspath(args.build), "app", "tavelle")
    if harness.missing_tools():
        print("missing: " + ", ".join(harness.missing_tools()))
        return 1
    with harness.Session(tavelle, lang="en_US.UTF-8") as s:
        s.start_tavelle()
        time.sleep(args.settle)
        before = switches(s.tavelle.pid)
        time.sleep(args.seconds)
        after = switches(s.tavelle.pid)
    per_name = collections.Counter()
    for tid, (name, count) in after.items():
        per_name[f"{name} ({tid})" if tid == str(s.tavelle.pid) else name] += (
            count - before.get(tid, (name, 0))[1])
    total = sum(per_name.values())
    print(f"tavelle's threads at idle over {args.seconds:.0f} s: "
          f"{total / args.seconds:.2f} wake-ups per second in all")
    for name, count in per_name.most_common():
        print(f"    {name}: {count / args.seconds:.2f} per second")
    return 0


if __name__ == "__main__":
    sys.exit(main())
