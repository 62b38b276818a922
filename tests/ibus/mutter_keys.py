#!/usr/bin/python3
# Types into GNOME Shell's focused window as a physical keyboard would: one remote-desktop
# session of Mutter, which puts the keys into the compositor's own input path. Reads commands
# from standard input, one a line, and answers each with "ok" once it is done:
#   layout de|us       the layout the engine's input source sets (which keys need Shift)
#   delay MS           milliseconds from one key to the next (at least 15, see below)
#   type TEXT          the text's characters, Shift held where the layout needs it
#   key NAME...        keys by keysym name (BackSpace, Return, Escape), no Shift
#   eval JS            runs JS in the shell, answers "ok RESULT" (needs the test extension)
# GNOME forwards keys to IBus asynchronously while it sends a new modifier state to the client
# at once: a key is pressed 15 ms after the one before, and Shift is held around its key for
# longer than the engine may take on the key before it (a first decision on a loaded
# machine), or the client gets the letter with the wrong Shift (IBus's plain engine too).
import sys
import time

from gi.repository import Gio, GLib

SHIFTED = {
    "de": set('!"§$%&/()=?`*\'>;:_°'),
    "us": set('~!@#$%^&*()_+{}|:"<>?'),
}
NAMES = {"BackSpace": 0xFF08, "Return": 0xFF0D, "Escape": 0xFF1B, "Shift_L": 0xFFE1}
least = 0.015
shift_hold = 0.08

bus = Gio.bus_get_sync(Gio.BusType.SESSION)


def call(path, interface, method, args=None, reply=None, dest="org.gnome.Mutter.RemoteDesktop"):
    return bus.call_sync(dest, path, interface, method, args,
                         GLib.VariantType(reply) if reply else None,
                         Gio.DBusCallFlags.NONE, 5000, None)


session = call("/org/gnome/Mutter/RemoteDesktop", "org.gnome.Mutter.RemoteDesktop",
               "CreateSession", None, "(o)").unpack()[0]
SESSION = "org.gnome.Mutter.RemoteDesktop.Session"
call(session, SESSION, "Start")


def keysym(character):
    code = ord(character)
    return code if 0x20 <= code <= 0x7E or 0xA0 <= code <= 0xFF else 0x1000000 + code


def press(sym, state):
    call(session, SESSION, "NotifyKeyboardKeysym", GLib.Variant("(ub)", (sym, state)))


def tap(sym, shift, delay):
    if shift:
        press(NAMES["Shift_L"], True)
        time.sleep(shift_hold)
    press(sym, True)
    press(sym, False)
    if shift:
        time.sleep(shift_hold)
        press(NAMES["Shift_L"], False)
    time.sleep(delay)


layout, delay = "de", least
for line in sys.stdin:
    command, _, argument = line.rstrip("\n").partition(" ")
    answer = "ok"
    if command == "layout":
        layout = argument
    elif command == "delay":
        delay = max(least, int(argument) / 1000)
    elif command == "type":
        for character in argument:
            shifted = character.isupper() or character in SHIFTED[layout]
            tap(keysym(character), shifted, delay)
    elif command == "key":
        for name in argument.split():
            tap(NAMES[name], False, max(delay, 0.03))
    elif command == "eval":
        ok, result = call("/org/gnome/Shell", "org.gnome.Shell", "Eval",
                          GLib.Variant("(s)", (argument,)), "(bs)",
                          dest="org.gnome.Shell").unpack()
        answer = ("ok " if ok else "error ") + result
    print(answer, flush=True)
call(session, SESSION, "Stop")
