#!/usr/bin/python3
# A GTK 3 entry that carries a BackSpace out late, as Writer does: the character before the
# caret goes only some milliseconds (the first argument, 40 by default) after the key, so what
# is typed right after a BackSpace comes before its deletion. On Return: the text.
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

LATE = int(sys.argv[1]) if len(sys.argv) > 1 else 40
entry = Gtk.Entry()


def delete_before_caret():
    position = entry.get_position()
    if position > 0:
        entry.delete_text(position - 1, position)
    return GLib.SOURCE_REMOVE


def key_pressed(_entry, event):
    if event.keyval != Gdk.KEY_BackSpace:
        return False
    GLib.timeout_add(LATE, delete_before_caret)
    return True


def activated(_entry):
    sys.stdout.write(entry.get_text() + "\n")
    sys.stdout.flush()
    sys.exit(0)


entry.connect("key-press-event", key_pressed)
entry.connect("activate", activated)
window = Gtk.Window(title="Late BackSpace")
window.add(entry)
window.connect("destroy", Gtk.main_quit)
window.show_all()
entry.grab_focus()
Gtk.main()
