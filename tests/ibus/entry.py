#!/usr/bin/python3
# A text entry with a declared input purpose, in GTK 3 or GTK 4: prints what it holds when
# Return is pressed, then quits. Usage: entry.py 3|4 TITLE [free|password|terminal|url]
import sys

import gi

version = sys.argv[1]
gi.require_version("Gtk", "3.0" if version == "3" else "4.0")
from gi.repository import Gtk  # noqa: E402

title = sys.argv[2]
purpose = {
    "free": Gtk.InputPurpose.FREE_FORM,
    "password": Gtk.InputPurpose.PASSWORD,
    "terminal": Gtk.InputPurpose.TERMINAL,
    "url": Gtk.InputPurpose.URL,
}[sys.argv[3] if len(sys.argv) > 3 else "free"]


def activated(entry):
    sys.stdout.write(entry.get_text())
    sys.stdout.flush()
    sys.exit(0)


entry = Gtk.Entry()
entry.set_input_purpose(purpose)
entry.connect("activate", activated)
if version == "3":
    window = Gtk.Window(title=title)
    window.add(entry)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    Gtk.main()
else:
    from gi.repository import GLib

    window = Gtk.Window(title=title)
    window.set_child(entry)
    window.present()
    loop = GLib.MainLoop()
    window.connect("close-request", lambda *_: loop.quit())
    loop.run()
