#!/usr/bin/python3
# Two text entries in one GTK 3 window. The application moves the focus itself, with no key
# and no click: SIGUSR1 moves it to the other entry, SIGUSR2 makes the focused entry lose and
# regain it (the window's focus leaves and comes back, as when another master keyboard types
# into it). Either waits until the focused entry's text ends with what the file named by the
# first argument holds (the keys typed before have arrived), then prints "moved" or
# "refocused". On Return: both texts, "|"-separated.
import signal
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

# A field taking the focus keeps its caret rather than selecting its text.
Gtk.Settings.get_default().set_property("gtk-entry-select-on-focus", False)
first, second = Gtk.Entry(), Gtk.Entry()


def report(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def activated(_entry):
    report(first.get_text() + "|" + second.get_text())
    sys.exit(0)


def once_typed(action):
    with open(sys.argv[1], encoding="utf-8") as f:
        wanted = f.read()
    tries = [250]  # 5 s

    def check():
        focused = first if first.has_focus() else second
        tries[0] -= 1
        if not focused.get_text().endswith(wanted) and tries[0] > 0:
            return GLib.SOURCE_CONTINUE
        action(focused)
        return GLib.SOURCE_REMOVE
    GLib.timeout_add(20, check)
    return GLib.SOURCE_CONTINUE


def move(focused):
    (second if focused is first else first).grab_focus()
    report("moved")


def refocus(focused):
    window.set_focus(None)
    GLib.timeout_add(50, lambda: (focused.grab_focus(), report("refocused"), False)[2])


for entry in (first, second):
    entry.connect("activate", activated)
box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
box.add(first)
box.add(second)
window = Gtk.Window(title="Two fields")
window.add(box)
window.connect("destroy", Gtk.main_quit)
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, lambda: once_typed(move))
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR2, lambda: once_typed(refocus))
window.show_all()
first.grab_focus()
Gtk.main()
