#!/usr/bin/python3
"""The tray menu as a desktop panel reads it: a private X display and session bus, a
StatusNotifierWatcher of our own, tavelle in the sample launch; the exported menu is read with
com.canonical.dbusmenu GetLayout and one quote mode is chosen through Event("clicked").
usage: tray_test.py TAVELLE"""

import os
import signal
import subprocess
import sys
import tempfile
import time

try:
    import gi
    gi.require_version("Gio", "2.0")
    from gi.repository import Gio, GLib
except (ImportError, ValueError):
    print("python3-gi missing; skipped")
    sys.exit(77)

WATCHER_XML = """
<node><interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
</interface></node>"""

failures = []


def fail(message):
    print("FAIL: " + message)
    failures.append(message)


def wait(condition, seconds):
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while not condition() and time.monotonic() < end:
        context.iteration(False)
        time.sleep(0.01)
    return condition()


def main():
    program = sys.argv[1]
    for tool in ("Xvfb", "dbus-daemon"):
        if subprocess.run(["which", tool], capture_output=True).returncode != 0:
            print(tool + " missing; skipped")
            return 77
    work = tempfile.mkdtemp()
    children = []
    try:
        read, write = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "800x600x24",
                                 "-nolisten", "tcp", "-noreset"], pass_fds=[write],
                                stderr=subprocess.DEVNULL)
        children.append(xvfb)
        os.close(write)
        display = os.read(read, 16).decode().strip()
        bus = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1",
                              "--print-pid=1"], capture_output=True, text=True, check=True)
        address, bus_pid = bus.stdout.split()[:2]
        env = dict(os.environ, DISPLAY=":" + display, DBUS_SESSION_BUS_ADDRESS=address,
                   XDG_CONFIG_HOME=work + "/config", XDG_DATA_HOME=work + "/data",
                   XDG_RUNTIME_DIR=work + "/runtime", QT_QPA_PLATFORM="xcb",
                   UI_TEST_SCENARIO="sample", UI_TEST_DEFAULTS_SUITE="tray",
                   LANG="en_US.UTF-8", LC_ALL="", LANGUAGE="")
        for name in ("XCTestConfigurationFilePath", "QT_QPA_PLATFORMTHEME", "NO_AT_BRIDGE"):
            env.pop(name, None)
        os.makedirs(work + "/runtime", mode=0o700)

        connection = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
            Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        items = []

        def on_call(conn, sender, path, interface, method, params, invocation):
            if method == "RegisterStatusNotifierItem":
                service = params.unpack()[0]
                items.append((sender, service))
            invocation.return_value(None)

        def on_property(conn, sender, path, interface, name):
            return {"RegisteredStatusNotifierItems": GLib.Variant("as", [i[1] for i in items]),
                    "IsStatusNotifierHostRegistered": GLib.Variant("b", True),
                    "ProtocolVersion": GLib.Variant("i", 0)}[name]

        info = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML).interfaces[0]
        connection.register_object("/StatusNotifierWatcher", info, on_call, on_property, None)
        connection.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus", "RequestName",
                             GLib.Variant("(su)", ("org.kde.StatusNotifierWatcher", 0)), None,
                             Gio.DBusCallFlags.NONE, 5000, None)

        log = open(work + "/log", "w")
        tavelle = subprocess.Popen([program], env=env, stdout=log, stderr=subprocess.STDOUT)
        children.append(tavelle)
        if not wait(lambda: items, 30):
            fail("no StatusNotifierItem was registered: " + open(work + "/log").read())
            return 1
        def call(destination_name, path, interface, method, parameters, reply_type=None):
            # Asynchronous, so that this process keeps answering the watcher's callers (tavelle
            # asks the watcher while it answers us).
            result = {}

            def done(conn, outcome):
                try:
                    result["value"] = conn.call_finish(outcome)
                except GLib.Error as error:
                    result["error"] = error
            connection.call(destination_name, path, interface, method, parameters, reply_type,
                            Gio.DBusCallFlags.NONE, 10000, None, done)
            wait(lambda: result, 15)
            if "error" in result:
                raise result["error"]
            return result.get("value")

        sender, service = items[0]
        # Qt registers its item by the service name it took, or by its object path.
        destination = sender if service.startswith("/") else service
        item_path = service if service.startswith("/") else "/StatusNotifierItem"

        def get(interface, prop):
            reply = call(destination, item_path, "org.freedesktop.DBus.Properties", "Get",
                         GLib.Variant("(ss)", (interface, prop)))
            return reply.unpack()[0]

        menu_path = get("org.kde.StatusNotifierItem", "Menu")
        # What a panel shows and reads out for the item.
        tooltip = get("org.kde.StatusNotifierItem", "ToolTip")
        # Named, and whether it types quotes: the sample launch has no access.
        if tooltip[2] != "Tavelle – Needs Accessibility access to change quotes":
            fail("the item's tool tip reads %r" % (tooltip,))

        def layout():
            reply = call(destination, menu_path, "com.canonical.dbusmenu", "GetLayout",
                         GLib.Variant("(iias)", (0, -1, [])), GLib.VariantType("(u(ia{sv}av))"))
            return reply.unpack()[1]

        def entries(node):
            result = []
            for child in node[2]:
                ident, props, _ = child
                if props.get("type") == "separator":
                    result.append(("--", ident, props, child))
                else:
                    result.append((props.get("label", "").replace("_", ""), ident, props, child))
            return result

        def open_submenu(ident):
            call(destination, menu_path, "com.canonical.dbusmenu", "AboutToShow",
                 GLib.Variant("(i)", (ident,)))

        top = entries(layout())
        labels = [label for label, *_ in top]
        # The test build has no release feed: nothing to check for updates.
        expected = ["About Tavelle", "Settings…", "--",
                    "Needs Accessibility access to change quotes", "Turn On Accessibility…", "--",
                    "Quotes in Sample Notes", "Last Decision", "--", "Quit Tavelle"]
        if labels != expected:
            fail("menu reads %r" % labels)
        by_label = {label: (ident, props, child) for label, ident, props, child in top}

        quotes_id = by_label.get("Quotes in Sample Notes", (None,))[0]
        if quotes_id is not None:
            open_submenu(quotes_id)
            picker = {label: (ident, props) for label, ident, props, _ in
                      entries([n for n in layout()[2] if n[0] == quotes_id][0])}
            if list(picker) != ["Auto", "Always Curly", "Always Straight", "Off"]:
                fail("the picker reads %r" % list(picker))
            elif picker["Auto"][1].get("toggle-state") != 1:
                fail("Auto is not checked for an app without a rule")
            else:
                straight = picker["Always Straight"][0]
                call(destination, menu_path, "com.canonical.dbusmenu", "Event",
                     GLib.Variant("(isvu)", (straight, "clicked", GLib.Variant("i", 0), 0)))

                def straight_checked():
                    nodes = layout()[2]
                    for node in nodes:
                        if node[1].get("label", "").startswith("Quotes in"):
                            open_submenu(node[0])
                            for label, _, props, _ in entries(
                                    [n for n in layout()[2] if n[0] == node[0]][0]):
                                if label == "Always Straight":
                                    return props.get("toggle-state") == 1
                    return False
                if not wait(straight_checked, 10):
                    fail("choosing Always Straight did not check it")

        # The menu was rebuilt by the choice: its ids are new.
        last_id = {label: ident for label, ident, *_ in entries(layout())}.get("Last Decision")
        if last_id is None:
            fail("no Last Decision submenu")
        else:
            open_submenu(last_id)
            lines = [label for label, *_ in
                     entries([n for n in layout()[2] if n[0] == last_id][0])]
            if lines[:1] != ["App: Sample Terminal"] or "Result: code" not in lines:
                fail("Last Decision reads %r" % lines)

        tavelle.send_signal(signal.SIGTERM)
        if tavelle.wait(20) != 0:
            fail("SIGTERM ended tavelle with %d" % tavelle.returncode)
        if not failures:
            print("all passed")
        return 1 if failures else 0
    finally:
        for child in children:
            if child.poll() is None:
                child.kill()
                child.wait()
        try:
            os.kill(int(bus_pid), signal.SIGTERM)
        except (NameError, ProcessLookupError, ValueError):
            pass
        subprocess.run(["rm", "-rf", work])


if __name__ == "__main__":
    sys.exit(main())
