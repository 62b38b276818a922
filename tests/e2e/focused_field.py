#!/usr/bin/python3
# Waits until the application of the process named by the first argument shows a focused
# editable field with text over the accessibility bus, for at most the seconds of the second
# argument; with a third argument, until the field's text also ends with it. Exits 0 once it
# does, 1 when the time ran out.
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

NODES = 3000  # a page's tree is small; this bounds a wide one


def application(pid):
    desktop = Atspi.get_desktop(0)
    desktop.clear_cache()
    for index in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(index)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def focused_field(app):
    pending, seen = [app], 0
    while pending and seen < NODES:
        node = pending.pop()
        seen += 1
        states = node.get_state_set()
        if states.contains(Atspi.StateType.FOCUSED) and \
                states.contains(Atspi.StateType.EDITABLE) and "Text" in node.get_interfaces():
            return node
        pending.extend(child for child in (node.get_child_at_index(i)
                                           for i in range(node.get_child_count()))
                       if child is not None)
    return None


def main():
    pid, deadline = int(sys.argv[1]), time.monotonic() + float(sys.argv[2])
    ending = sys.argv[3] if len(sys.argv) > 3 else ""
    Atspi.set_timeout(2000, 2000)
    while time.monotonic() < deadline:
        try:
            app = application(pid)
            if app is not None:
                app.clear_cache()
                field = focused_field(app)
                if field is not None and Atspi.Text.get_text(field, 0, -1).endswith(ending):
                    return 0
        except GLib.Error:
            pass  # a tree that changes while it is walked: look again
        time.sleep(0.1)
    return 1


if __name__ == "__main__":
    sys.exit(main())
