#!/usr/bin/env bash
# Tavelle as KWin's own input method in a headless KWin Wayland session, set up as KDE's
# Virtual Keyboard setting does: KWin starts `tavelle --wayland-input-method` on a connection of
# its own and hands it the focused field's keys; the applications speak KWin's text-input, no
# IBus anywhere. Keys enter through KWin's fake-input protocol, as a physical keyboard's would;
# each client prints what its field holds on Return.
# Usage: kwin_input_method_test.sh TAVELLE gtk3|gtk4|qt KWIN_KEYS QT_ENTRY
set -uo pipefail
program="$1" group="$2" keys="$3" qt_entry="${4:-}"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../app/private_session.sh"
source "$here/kwin_session.sh"

for tool in kwin_wayland Xwayland dbus-daemon; do
    command -v "$tool" >/dev/null || { echo "$tool missing; skipped"; exit 77; }
done
[[ -n "$(find /usr/lib -path '*platforms/libqwayland*' 2>/dev/null | head -n 1)" ]] ||
    { echo "Qt's Wayland platform (qt6-wayland) is missing; skipped"; exit 77; }
[[ "$group" != qt || -x "$qt_entry" ]] || { echo "no Qt client; skipped"; exit 77; }
kwin_private_session "$keys"

# German is the language the user prefers; the Compose table is en_US's (C.UTF-8 has none).
# KWin's environment is its input method's.
export LANG=C.UTF-8 LC_ALL=C.UTF-8 LC_CTYPE=en_US.UTF-8 LANGUAGE=de NO_AT_BRIDGE=1
# Tavelle as KWin starts it, its messages kept apart from KWin's.
cat >"$work/tavelle-im" <<EOT
#!/bin/sh
exec "$program" --wayland-input-method >>"$work/log" 2>&1
EOT
chmod +x "$work/tavelle-im"
touch "$work/log"
start_kwin "wim-$$" --inputmethod "$work/tavelle-im"
wait_for 20 logged "Serving as the compositor's input method" ||
    { echo "FAIL: KWin's input method did not start:"; cat "$work/log"; exit 1; }
export GDK_BACKEND=wayland QT_QPA_PLATFORM=wayland GSK_RENDERER=cairo

failures=0
focused=0
has_focus() { (($(grep -c "A field has the input method's focus" "$work/log") > focused)); }
# Starts a client, types the steps in $steps into it (5 ms per key; KEY_DELAY=MS for another
# pace) and compares what it printed on Return.
# check NAME EXPECTED COMMAND...
check() {
    local name="$1" expected="$2"
    shift 2
    "$@" >"$work/$name.out" 2>"$work/$name.err" &
    client=$!
    pids+=($!)
    if ! wait_for 20 has_focus; then
        echo "FAIL $name: the window's field never had the input method's focus"
        tail -n 5 "$work/$name.err"
        failures=$((failures + 1))
        return
    fi
    focused="$(grep -c "A field has the input method's focus" "$work/log")"
    # GTK 4 reports its text only once a key has reached the field.
    [[ "$group" == gtk4 ]] && "$keys" 30 key:x key:BackSpace
    sleep 0.3
    "$keys" "${KEY_DELAY:-5}" "${steps[@]}" pause:300 key:Return
    client_printed "$name" "$expected" 20
    wait "$client" 2>/dev/null
}
case "$group" in
gtk3) client_of() { exec "$here/../ibus/entry.py" 3 "$1"; } ;;
gtk4) client_of() { exec "$here/../ibus/entry.py" 4 "$1"; } ;;
qt) client_of() { exec "$qt_entry" "$1"; } ;;
esac

# The nested pair opens as an apostrophe and is rewritten when it closes: one deletion and one
# commit, counted in the unit the toolkit reads.
steps=("Wir haben heute lange gearbeitet, und dann sagte er \"sie meinte 'vielleicht' und ging\" und es's war gut")
check German "Wir haben heute lange gearbeitet, und dann sagte er „sie meinte ‚vielleicht‘ und ging“ und es’s war gut" client_of German
named_client German
# Backspace right after a replacement and after a pairing rewrite takes it back.
steps=('Er sagte "' key:BackSpace x " und 'Hallo'" key:BackSpace ' ok "' key:BackSpace key:BackSpace '!')
check Backspace "Er sagte \"x und ’Hallo' ok !" client_of Backspace
# Full speed: no pause between keys but Shift's.
sentence="Er sagte \"sie meinte 'gut' und ging\" und es's war gut. "
sentence_out="Er sagte „sie meinte ‚gut‘ und ging“ und es’s war gut. "
steps=("${sentence}${sentence}${sentence% }")
KEY_DELAY=0 check Speed "${sentence_out}${sentence_out}${sentence_out% }" client_of Speed
echo "$group: $(grep -c 'Rewrite: deleted [1-9]' "$work/log") edits that deleted first"

if ((failures > 0)) || [[ -n "${SHOW_LOG:-}" ]]; then
    echo "--- tavelle log"; cat "$work/log"
fi
exit $((failures > 0))
