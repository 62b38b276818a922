#!/usr/bin/env python3
"""Figures of the X11 key path under Xvfb, printed (nothing is asserted):

- per quote key, from the user's key reaching the server (its raw event) to Tavelle's typed
  character reaching the focused GTK entry: median and p99;
- the AT-SPI read alone against that entry: median and p99;
- keystrokes at machine speed on the us, de and us(intl) layouts: characters dropped,
  doubled or reordered, and quote characters that differ from the expected text;
- tavelle's resident memory at idle after start, and after those runs.

Usage: bench/x11/bench_x11.py [BUILD_DIR] [--keystrokes N]
"""

import argparse
import difflib
import os
import signal
import statistics
import subprocess
import sys
import time

top = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.dont_write_bytecode = True  # no cache files in the source tree
sys.path.insert(0, os.path.join(top, "tests", "e2e"))
import harness  # noqa: E402

SENTENCES = [
    'She said "yes" and he said "no".',
    "It's Mary's turn, isn't it?",
    'The sign read "closed" but the door was open.',
    "They call it 'the old road' for a reason.",
    'We waited for "the morning train" all night.',
    "Don't say 'never' to me, it's rude.",
    'He wrote "see you soon" on the card.',
    "The dog's bowl and the cats' toys were gone.",
]
CURLY = {"„": '"', "“": '"', "”": '"', "‚": "'", "‘": "'", "’": "'"}
CHUNK = 1500


def percentile(values, share):
    values = sorted(values)
    return values[min(len(values) - 1, int(share * len(values)))]


def sample(length, offset=0):
    text, index = "", offset
    while len(text) < length:
        text += SENTENCES[index % len(SENTENCES)] + " "
        index += 1
    return text[:length].rstrip()


def straight(text):
    return "".join(CURLY.get(c, c) for c in text)


def keys_for_us_intl(text):
    # The quote keys are dead keys there: the quote comes from the dead key and Space.
    names = {" ": "space", '"': ["dead_diaeresis", "space"], "'": ["dead_acute", "space"],
             ".": "period", ",": "comma", "?": "question", "!": "exclam"}
    keys = []
    for c in text:
        name = names.get(c, c)
        keys += name if isinstance(name, list) else [name]
    return keys


EXAMPLES = []


def compare(typed, received, expected):
    """Dropped, doubled and reordered characters, and quotes other than expected."""
    a, b = straight(typed), straight(received)
    dropped = doubled = reordered = 0
    for tag, i1, i2, j1, j2 in difflib.SequenceMatcher(None, a, b, autojunk=False).get_opcodes():
        if tag == "delete":
            dropped += i2 - i1
        elif tag == "insert":
            inserted = b[j1:j2]
            if inserted and all(c in a[max(0, i1 - 2):i1 + 2] for c in inserted):
                doubled += j2 - j1
            else:
                reordered += j2 - j1
        elif tag == "replace":
            reordered += max(i2 - i1, j2 - j1)
    wrong = 0
    for i, (x, y) in enumerate(zip(received, expected)):
        if x != y and (x in CURLY or y in CURLY):
            wrong += 1
            if len(EXAMPLES) < 6:
                EXAMPLES.append((received[max(0, i - 25):i + 3], expected[max(0, i - 25):i + 3]))
    if len(received) != len(expected):
        wrong += abs(len(received) - len(expected))
    return dropped, doubled, reordered, wrong


def latency(build, tavelle, stopped=False):
    watch = os.path.join(build, "bench", "x11", "tavelle-bench-keywatch")
    with harness.Session(tavelle, lang="en_US.UTF-8") as s:
        s.start_tavelle()
        app = harness.zenity_entry(s)
        watcher = s.spawn([watch, app.window], stdout=subprocess.PIPE, text=True)
        watcher.stdout.readline()
        if stopped:
            # The server still delivers to the window of a stopped application.
            s.type("He ")
            time.sleep(0.3)
            os.kill(app.process.pid, signal.SIGSTOP)
        try:
            s.type('said "yes" and "no" then ' * (5 if stopped else 25), delay=40)
        finally:
            if stopped:
                os.kill(app.process.pid, signal.SIGCONT)
        app.finish(timeout=30)
        time.sleep(0.2)
        watcher.terminate()
        lines = watcher.communicate(timeout=5)[0].split("\n")
        pid = app.process.pid
    # The user's quote key (keycode 48) never reaches the entry; the first key press that does
    # after it is Tavelle's character, which comes ahead of the user's next keys.
    waits, pending = [], None
    for line in lines:
        parts = line.split()
        if not parts:
            continue
        if parts[0] == "raw" and parts[3] == "48":
            pending = int(parts[1])
        elif parts[0] == "key" and pending is not None and parts[4] != "48":
            waits.append((int(parts[1]) - pending) / 1000)
            pending = None
    del pid
    return waits


def idle_memory(tavelle):
    """tavelle's resident memory a moment after start, before any typing: all of it, and the
    part that is its own (not library pages shared with other processes)."""
    with harness.Session(tavelle, lang="en_US.UTF-8") as s:
        s.start_tavelle()
        time.sleep(2)
        fields = {}
        with open(f"/proc/{s.tavelle.pid}/smaps_rollup") as f:
            for line in f:
                name, _, value = line.partition(":")
                fields[name] = value.strip()
    return fields.get("Rss"), fields.get("Private_Dirty")


def atspi_read(build, tavelle):
    tool = os.path.join(build, "bench", "x11", "tavelle-bench-atspi")
    with harness.Session(tavelle) as s:
        app = harness.zenity_entry(s)
        s.type("Some text in the field before the cursor, " * 4, delay=2)
        result = s.run([tool, str(app.process.pid), "500"], timeout=60)
        app.finish()
    return result.stdout.strip()


def machine_speed(cli, tavelle, layout, keystrokes):
    totals = [0, 0, 0, 0]
    typed_count = 0
    rss = None
    with harness.Session(tavelle, lang="en_US.UTF-8", layout=layout) as s:
        s.start_tavelle()
        offset = 0
        while typed_count < keystrokes:
            text = sample(min(CHUNK, keystrokes - typed_count), offset)
            offset += 3
            expected = subprocess.run([cli, "convert", "--language", "en"], input=text,
                                      capture_output=True, text=True,
                                      check=True).stdout.rstrip("\n")
            app = harness.zenity_entry(s)
            if layout == ("us", "intl"):
                keys = keys_for_us_intl(text)
                s.run(["xdotool", "key", "--delay", "0"] + keys, timeout=300)
            else:
                s.type(text, delay=0)
            received = app.finish(timeout=120)
            for i, value in enumerate(compare(text, received, expected)):
                totals[i] += value
            typed_count += len(text)
        with open(f"/proc/{s.tavelle.pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    rss = line.split(":")[1].strip()
    return typed_count, totals, rss


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default=os.path.join(top, "build"))
    parser.add_argument("--keystrokes", type=int, default=20000)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    tavelle = os.path.join(build, "app", "tavelle")
    cli = os.path.join(build, "tools", "cli", "tavelle-cli")
    if harness.missing_tools():
        print("missing: " + ", ".join(harness.missing_tools()))
        return 1

    rss, private = idle_memory(tavelle)
    print(f"tavelle's resident memory at idle after start: {rss} (its own: {private})")
    waits = latency(build, tavelle)
    if waits:
        print(f"quote key, raw event to Tavelle's character at the entry: {len(waits)} keys, "
              f"median {statistics.median(waits):.2f} ms, p99 {percentile(waits, 0.99):.2f} ms")
    waits = latency(build, tavelle, stopped=True)
    if waits:
        print(f"quote key while the application is stopped (SIGSTOP): {len(waits)} keys, "
              f"first {waits[0]:.1f} ms, median {statistics.median(waits):.2f} ms, "
              f"max {max(waits):.1f} ms")
    print(atspi_read(build, tavelle))
    for layout in [("us",), ("de",), ("us", "intl")]:
        name = layout[0] + (f"({layout[1]})" if len(layout) > 1 else "")
        started = time.monotonic()
        count, (dropped, doubled, reordered, wrong), rss = machine_speed(
            cli, tavelle, layout, args.keystrokes)
        print(f"{name}: {count} characters at machine speed in {time.monotonic() - started:.0f} s: "
              f"dropped {dropped}, doubled {doubled}, reordered {reordered}, "
              f"quotes other than expected {wrong}; tavelle's resident memory {rss}")
        for got, wanted in EXAMPLES:
            print(f"    received {got!r}, expected {wanted!r}")
        EXAMPLES.clear()
    return 0


if __name__ == "__main__":
    sys.exit(main())
