#!/usr/bin/python3
# A search entry of GTK (the first argument: 3 or 4, 3 by default), as an application's search
# box. On Return: the text.
import sys

import gi

VERSION = sys.argv[1] if len(sys.argv) > 1 else "3"
gi.require_version("Gtk", VERSION + ".0")
from gi.repository import Gtk  # noqa: E402

entry = Gtk.SearchEntry()


def activated(_entry):
    sys.stdout.write(entry.get_text() + "\n")
    sys.stdout.flush()
    sys.exit(0)


entry.connect("activate", activated)
if VERSION == "3":
    window = Gtk.Window(title="Search")
    window.add(entry)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    entry.grab_focus()
    Gtk.main()
else:
    from gi.repository import GLib  # noqa: E402
    loop = GLib.MainLoop()
    window = Gtk.Window(title="Search")
    window.set_child(entry)
    window.connect("close-request", lambda _w: loop.quit())
    window.present()
    entry.grab_focus()
    loop.run()
