#!/usr/bin/env python3
"""Shows Tavelle at work without a display: a virtual X display, a real GTK text field,
tavelle, and sentences typed by xdotool; prints what was typed and what the field received."""

import os
import sys

top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True  # no cache files in the source tree
sys.path.insert(0, os.path.join(top, "tests", "e2e"))
import harness  # noqa: E402

SENTENCES = [
    ("de_DE.UTF-8", 'Er sagte "Hallo" und ging. Sie meinte \'vielleicht\', geht\'s?'),
    ("en_US.UTF-8", 'She said "yes" and he said \'maybe\'. It\'s John\'s car.'),
]


def main():
    tavelle = sys.argv[1] if len(sys.argv) > 1 else os.path.join(top, "build", "platform",
                                                                   "linux", "tavelle")
    missing = harness.missing_tools()
    if missing:
        print("The demo needs: " + ", ".join(missing) + " (scripts/install-deps.sh installs them)")
        return 1
    if not os.access(tavelle, os.X_OK):
        print(f"No tavelle at {tavelle}; build first (scripts/build.sh)")
        return 1
    print("Tavelle on a virtual display: xdotool types into a GTK text field (zenity).\n")
    for lang, text in SENTENCES:
        with harness.Session(tavelle, lang=lang) as session:
            session.start_tavelle()
            field = harness.zenity_entry(session)
            session.type(text, delay=25)
            received = field.finish()
            session.stop_tavelle()
        language = "German" if lang.startswith("de") else "English"
        print(f"{language} (LANG={lang})")
        print(f"  typed:    {text}")
        print(f"  received: {received}\n")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except harness.Failure as failure:
        print(f"The demo failed: {failure}")
        sys.exit(1)
