#!/usr/bin/python3
"""The settings and debug-log windows as assistive technology sees them: tavelle in the sample
launch on a private desktop, a second start opening its settings, and the windows read and
driven over AT-SPI: the four tabs, the Apps pane's buttons and their enablement, the Advanced
stepper, the debug log's rows. usage: settings_atspi_test.py TAVELLE TAVELLE-CLI"""

import json
import os
import subprocess
import sys
import time

top = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(top, "tests", "e2e"))
import harness  # noqa: E402

try:
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi  # noqa: E402
except (ImportError, ValueError):
    print("python3-gi with Atspi missing; skipped")
    sys.exit(77)

failures = []


def fail(message):
    print("FAIL: " + message)
    failures.append(message)


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    try:
        count = node.get_child_count()
    except Exception:
        return
    for i in range(count):
        try:
            child = node.get_child_at_index(i)
        except Exception:
            continue
        yield from walk(child, depth + 1)


def find(root, role=None, name=None, timeout=10):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        # This process runs no main loop to hear of new windows: ask afresh each time.
        root.clear_cache()
        for node in walk(root):
            try:
                if (role is None or node.get_role_name() == role) and \
                        (name is None or node.get_name() == name):
                    return node
            except Exception:
                continue
        time.sleep(0.2)
    return None


def press(node, names=("Press", "press", "click", "Toggle", "toggle")):
    action = node.get_action_iface()
    if action is None:
        raise harness.Failure("%s %r has no action" % (node.get_role_name(), node.get_name()))
    available = [action.get_action_name(i) for i in range(action.get_n_actions())]
    for wanted in names:
        if wanted in available:
            return action.do_action(available.index(wanted))
    raise harness.Failure("%s %r offers only %r" % (node.get_role_name(), node.get_name(),
                                                    available))


def stored(s, cli):
    result = s.run([cli, "settings", "show", "--suite", "atspi"], check=False)
    try:
        return json.loads(result.stdout)
    except ValueError:
        return {}


def wait(condition, seconds=10):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.1)
    return condition()


def main():
    tavelle, cli = sys.argv[1], sys.argv[2]
    missing = harness.missing_tools()
    if missing:
        print("missing: " + ", ".join(missing) + "; skipped")
        return 77
    with harness.Session(tavelle) as s:
        env = dict(s.env, LANG="en_US.UTF-8", UI_TEST_SCENARIO="sample",
                   UI_TEST_DEFAULTS_SUITE="atspi", QT_ACCESSIBILITY="1",
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        s.tavelle_log = open(os.path.join(s.tmp, "tavelle.log"), "w+")
        s.tavelle = s.spawn([tavelle], env=env, stdout=s.tavelle_log, stderr=subprocess.STDOUT)
        if not wait(lambda: "started in a launch scenario" in s.tavelle_output(), 15):
            fail("tavelle did not start: " + s.tavelle_output())
            return 1
        second = s.run([tavelle], env=env, check=False, timeout=20)
        if second.returncode != 0:
            fail("a second start answered %d: %s" % (second.returncode, second.stderr))

        os.environ["DISPLAY"] = s.env["DISPLAY"]
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = s.env["DBUS_SESSION_BUS_ADDRESS"]
        Atspi.init()
        desktop = Atspi.get_desktop(0)
        app = None
        deadline = time.monotonic() + 15
        while app is None and time.monotonic() < deadline:
            for i in range(desktop.get_child_count()):
                child = desktop.get_child_at_index(i)
                if child is not None and child.get_name() == "Tavelle":
                    app = child
            time.sleep(0.2)
        if app is None:
            fail("tavelle is not on the accessibility bus")
            return 1
        window = find(app, name="Tavelle Settings", timeout=15)
        if window is None:
            fail("the second start opened no settings window")
            return 1
        # A window, which a screen reader names when it comes up, not a part of one.
        if window.get_role_name() != "frame":
            fail("the settings window is a %r" % window.get_role_name())
        # Task bars group and label windows by their class: the program's name as written.
        ids = s.run(["xdotool", "search", "--name", "^Tavelle Settings$"], check=False)
        ids = ids.stdout.split()
        if not ids:
            fail("no X window titled Tavelle Settings")
        else:
            wm_class = s.run(["xprop", "-id", ids[0], "WM_CLASS"], check=False).stdout.strip()
            if not wm_class.endswith('"Tavelle"'):
                fail("the settings window's class reads %r" % wm_class)
        tabs = find(window, role="page tab list")
        pages = [tabs.get_child_at_index(i) for i in range(tabs.get_child_count())]
        pages = [p for p in pages if p.get_role_name() == "page tab"]
        names = [p.get_name() for p in pages]
        if names != ["General", "Apps", "Permissions", "Advanced"]:
            fail("the tabs read %r" % names)

        # Apps: the empty pane as a screen reader finds it.
        press(pages[1])
        for name in ("Add App…", "Remove App…", "Import Rules…", "Export Rules…"):
            button = find(window, role="push button", name=name, timeout=5)
            if button is None:
                fail("the Apps pane has no %s button" % name)
            elif name in ("Remove App…", "Export Rules…") and \
                    button.get_state_set().contains(Atspi.StateType.ENABLED):
                fail("%s is enabled without rules" % name)
        table = find(window, role="table", name="App Rules", timeout=5)
        if table is None:
            fail("no App Rules table")
        # The empty table says why, and the placeholder's texts can be read on their own.
        elif "No App Rules" not in (table.get_description() or ""):
            fail("the empty table's description reads %r" % table.get_description())
        for text in ("No App Rules", "Add an app to give it its own quotes or language."):
            label = find(window, role="label", name=text, timeout=5)
            if label is None or not label.get_state_set().contains(Atspi.StateType.SHOWING):
                fail("the placeholder's %r is not shown to assistive technology" % text)

        # Permissions: the status says what it is about (the sample launch has no access).
        press(pages[2])
        if find(window, name="Accessibility: Off", timeout=5) is None:
            fail("the Permissions status is not named")

        # Advanced: the stepper steps by five.
        press(pages[3])
        letters = find(window, role="spin button", name="Minimum Letters")
        if letters is None:
            fail("no Minimum Letters stepper")
        else:
            letters.get_value_iface().set_current_value(25)
            if not wait(lambda: stored(s, cli).get("detectionSettings", {})
                        .get("minimumLetters") == 25):
                fail("the stepper stored %r" % stored(s, cli).get("detectionSettings"))

        show = find(window, role="push button", name="Show Debug Log")
        if show is None:
            fail("no Show Debug Log button")
        else:
            press(show)
            log = find(app, name="Debug Log", timeout=10)
            table = find(log, name="Logged Quotes") if log else None
            if table is None:
                fail("no debug-log table")
            else:
                t = table.get_table_iface()
                rows = t.get_n_rows()
                first = t.get_accessible_at(0, 1).get_name() if rows else None
                if rows != 2 or first != "Sample Terminal":
                    fail("the debug log shows %r rows, first app %r" % (rows, first))
        if s.stop_tavelle() != 0:
            fail("SIGTERM did not end tavelle cleanly")
    if not failures:
        print("all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
