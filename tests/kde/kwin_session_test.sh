#!/usr/bin/env bash
# Tavelle's input-method engine in a headless KWin Wayland session, set up as the README's KDE
# steps say: the IBus daemon started in the session, applications loading IBus's input modules
# themselves (GTK_IM_MODULE=ibus, QT_IM_MODULE=ibus). Keys enter through KWin's own input path
# (its fake-input protocol, as a physical keyboard's would); each client prints what its field
# holds on Return.
# Usage: kwin_session_test.sh TAVELLE COMPONENT_DIR gtk3|gtk4|qt|qt5 KWIN_KEYS QT_ENTRY
# (gtk3 also restarts Tavelle: with its engine chosen, and with a plain layout chosen.)
set -uo pipefail
program="$1" components="$2" group="$3" keys="$4" qt_entry="${5:-}"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../app/private_session.sh"
source "$here/kwin_session.sh"

for tool in kwin_wayland Xwayland dbus-daemon ibus-daemon ibus gdbus; do
    command -v "$tool" >/dev/null || { echo "$tool missing; skipped"; exit 77; }
done
[[ -n "$(find /usr/lib -path '*platforms/libqwayland*' 2>/dev/null | head -n 1)" ]] ||
    { echo "Qt's Wayland platform (qt6-wayland) is missing; skipped"; exit 77; }
kwin_private_session "$keys"
# KWIN_TEXT_INPUT=1 measures KDE's own path instead (not a test: it never applies an engine's
# deletions): KWin's text-input, handed to ibus-wayland as KWin's input method, which waits for
# the daemon started below.
if [[ -n "${KWIN_TEXT_INPUT:-}" ]]; then
    cat >"$work/ibus-wayland" <<EOF
#!/bin/sh
while ! grep -qs IBUS_ADDRESS= "$XDG_CONFIG_HOME"/ibus/bus/*; do sleep 0.1; done
export IBUS_ADDRESS="\$(sed -n 's/^IBUS_ADDRESS=//p' "$XDG_CONFIG_HOME"/ibus/bus/* | head -n 1)"
exec /usr/libexec/ibus-wayland
EOF
    chmod +x "$work/ibus-wayland"
    printf '[Desktop Entry]\nType=Application\nName=IBus Wayland\nExec=%s\nX-KDE-Wayland-VirtualKeyboard=true\n' \
        "$work/ibus-wayland" >"$XDG_DATA_HOME/applications/ibus-wayland.desktop"
    printf '[Wayland]\nInputMethod=%s\n' "$XDG_DATA_HOME/applications/ibus-wayland.desktop" \
        >"$XDG_CONFIG_HOME/kwinrc"
fi
start_kwin "wk-$$"

# German is the language the user prefers; the Compose table is en_US's (C.UTF-8 has none).
export LANG=C.UTF-8 LC_ALL=C.UTF-8 LC_CTYPE=en_US.UTF-8 LANGUAGE=de NO_AT_BRIDGE=1
export IBUS_COMPONENT_PATH="$components"
# The gtk3 group also restarts Tavelle, once with IBus's plain layout chosen.
restarts=0
[[ "$group" == gtk3 && -e /usr/share/ibus/component/simple.xml ]] && restarts=1
if ((restarts)); then
    mkdir "$work/components"
    ln -s "$components/tavelle.xml" /usr/share/ibus/component/simple.xml "$work/components/"
    export IBUS_COMPONENT_PATH="$work/components"
fi
# Started with WAYLAND_DISPLAY set: Qt's IBus module finds the daemon by the address file named
# after it.
ibus-daemon --panel=disable --replace --daemonize=no --cache=none --config=disable \
    >"$work/ibus.log" 2>&1 &
daemon_pid() { sed -n 's/^IBUS_DAEMON_PID=//p' "$XDG_CONFIG_HOME"/ibus/bus/* 2>/dev/null; }
has_daemon() { [[ -n "$(daemon_pid)" ]]; }
wait_for 10 has_daemon || { echo "FAIL: ibus-daemon did not start"; cat "$work/ibus.log"; exit 1; }
pids+=("$(daemon_pid)")

# As the daemon starts it: no welcome window to take the focus.
start_tavelle() {
    "$program" --ibus >"$work/log" 2>&1 &
    tavelle=$!
    pids+=($!)
    wait_for 15 logged "Serving Tavelle's input sources" ||
        { echo "FAIL: the engine is not served:"; cat "$work/log"; exit 1; }
}
start_tavelle
# Over the daemon's own bus: the ibus tool would also run setxkbmap.
ibus_call() {
    gdbus call --address "$(ibus address)" --dest org.freedesktop.IBus \
        --object-path /org/freedesktop/IBus --method "org.freedesktop.IBus.$1" "${@:2}"
}
ibus_call SetGlobalEngine tavelle:de >/dev/null ||
    { echo "FAIL: cannot choose the engine"; exit 1; }

[[ -n "${KWIN_TEXT_INPUT:-}" ]] || export GTK_IM_MODULE=ibus QT_IM_MODULE=ibus
export GDK_BACKEND=wayland QT_QPA_PLATFORM=wayland
export GSK_RENDERER=cairo

failures=0
# The field of the new window has IBus's focus: an input context other than the one before and
# than the daemon's own, which has the focus while no window does.
no_field="$(ibus_call CurrentInputContext 2>/dev/null)"
last_context="$no_field"
focused_anew() {
    local now
    now="$(ibus_call CurrentInputContext 2>/dev/null)" || return 1
    [[ "$now" != "$last_context" && "$now" != "$no_field" ]] && last_context="$now"
}
# Starts a client, types the steps in $steps into it, 5 ms per key (KWin's input path loses
# case and order faster, with IBus's plain engine too; KEY_DELAY=MS measures another pace), and
# compares what it printed on Return.
# check NAME EXPECTED COMMAND...
check() {
    local name="$1" expected="$2"
    shift 2
    "$@" >"$work/$name.out" 2>"$work/$name.err" &
    client=$!
    pids+=($!)
    # GTK 4 makes its input context on the first key: a key that it may take, then away, until
    # the context is there.
    local ready=0 try
    if [[ "$group" == gtk4 ]]; then
        for try in $(seq 20); do
            sleep 1
            "$keys" 30 key:x key:BackSpace
            focused_anew && ready=1 && break
        done
    else
        wait_for 20 focused_anew && ready=1
    fi
    if ((!ready)); then
        echo "FAIL $name: the window's field never had the input method's focus"
        tail -n 5 "$work/$name.err"
        failures=$((failures + 1))
        return
    fi
    sleep 0.3
    "$keys" "${KEY_DELAY:-5}" "${steps[@]}" pause:300 key:Return
    client_printed "$name" "$expected" 20
}
case "$group" in
gtk3) client_of() { exec "$here/../ibus/entry.py" 3 "$1"; } ;;
gtk4) client_of() { exec "$here/../ibus/entry.py" 4 "$1"; } ;;
qt)
    [[ -x "$qt_entry" ]] || { echo "no Qt client; skipped"; exit 77; }
    client_of() { exec "$qt_entry" "$1"; }
    ;;
qt5)
    /usr/bin/python3 -c 'import PyQt5.QtWidgets' 2>/dev/null || { echo "PyQt5 missing; skipped"; exit 77; }
    [[ -n "$(find /usr/lib -path '*qt5/plugins/platforms/libqwayland*' 2>/dev/null | head -n 1)" ]] ||
        { echo "Qt 5's Wayland platform (qtwayland5) is missing; skipped"; exit 77; }
    client_of() { exec "$here/qt5_entry.py" "$1"; }
    ;;
esac

# Each sentence's nested pair opens as an apostrophe and is rewritten when it closes.
steps=("Wir haben heute lange gearbeitet, und dann sagte er \"sie meinte 'vielleicht' und ging\" und es's war gut")
check German "Wir haben heute lange gearbeitet, und dann sagte er „sie meinte ‚vielleicht‘ und ging“ und es’s war gut" client_of German
named_client German
steps=("We worked for a long time today, and then he said \"she told me 'maybe' and left\" and it's fine")
check English "We worked for a long time today, and then he said “she told me ‘maybe’ and left” and it’s fine" client_of English
named_client English
# German is preferred: the opening quote is German until its closing quote shows English text.
steps=('"Good morning, how are you today?" he asked')
check Revisited '“Good morning, how are you today?” he asked' client_of Revisited
# Backspace right after a replacement and after a pairing rewrite takes it back.
steps=('Er sagte "' key:BackSpace x " und 'Hallo'" key:BackSpace ' ok "' key:BackSpace key:BackSpace '!')
check Backspace "Er sagte \"x und ’Hallo' ok !" client_of Backspace
# Full speed: no pause between keys but Shift's.
sentence="Wir haben lange gearbeitet, und dann sagte er \"sie meinte 'gut' und ging\" und es's war gut. "
sentence_out="Wir haben lange gearbeitet, und dann sagte er „sie meinte ‚gut‘ und ging“ und es’s war gut. "
text="" text_out=""
for round in 1 2 3 4 5 6; do text+="$sentence" text_out+="$sentence_out"; done
steps=("${text% }")
KEY_DELAY=0 check Speed "${text_out% }" client_of Speed
echo "$group: typed ${#text} characters at full speed"
rewrites="$(grep -c 'Rewrite: deleted [1-9]' "$work/log")"
echo "$group: $rewrites edits that deleted first"
((rewrites >= 4)) || { echo "FAIL: fewer rewrites than the sentences need"; failures=$((failures + 1)); }

# Tavelle ends without a word and is started again: the engine the user chose works again
# without a new choice; once they chose a plain layout, Tavelle leaves the keyboard alone.
if ((restarts)); then
    restart_choosing_again tavelle:de
    steps=("Er sagte \"sie meinte 'vielleicht' und ging\" und es's war gut")
    check Restarted "Er sagte „sie meinte ‚vielleicht‘ und ging“ und es’s war gut" client_of Restarted
    ibus_call SetGlobalEngine xkb:de::deu >/dev/null ||
        { echo "FAIL: cannot choose the plain layout"; failures=$((failures + 1)); }
    wait_for 10 logged "Forgot the input source: IBus now uses xkb:de::deu" ||
        { echo "FAIL: the engine was not forgotten"; failures=$((failures + 1)); }
    restart_tavelle
    wait_for 10 logged "No input source of Tavelle's to choose again" ||
        { echo "FAIL: Tavelle chose an engine after its restart"; failures=$((failures + 1)); }
    steps=("Er sagte \"ja\" und es's war gut")
    check Plain "Er sagte \"ja\" und es's war gut" client_of Plain
fi

if ((failures > 0)) || [[ -n "${SHOW_LOG:-}" ]]; then
    [[ -f "$work/log.first" ]] && { echo "--- the earlier tavelles' log"; cat "$work/log.first"; }
    echo "--- tavelle log"; cat "$work/log"
fi
exit $((failures > 0))
