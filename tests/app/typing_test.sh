#!/usr/bin/env bash
# The desktop program does its job in a private X11 session: quotes typed into a GTK entry
# (zenity) come out typographic. Everything started here is stopped by pid.
set -uo pipefail
program="$1"
desktop_id="${2:-org.tavelle.Tavelle}"
source "$(dirname "$0")/private_session.sh"

for tool in Xvfb dbus-daemon zenity xdotool; do
    command -v "$tool" >/dev/null || { echo "$tool missing; skipped"; exit 77; }
done
[[ -x /usr/libexec/at-spi-bus-launcher ]] || { echo "at-spi2-core missing; skipped"; exit 77; }

Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.05; done
export DISPLAY=":$(head -n 1 "$work/display")"
dbus-daemon --session --fork --print-address=1 --print-pid=1 >"$work/bus" || exit 1
export DBUS_SESSION_BUS_ADDRESS="$(sed -n 1p "$work/bus")"
pids+=("$(sed -n 2p "$work/bus")")
unset NO_AT_BRIDGE AT_SPI_BUS_ADDRESS XCTestConfigurationFilePath UI_TEST_SCENARIO UI_TEST_DEFAULTS_SUITE
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" XDG_DATA_HOME="$work/data"
export LANG=C.UTF-8 LC_ALL=C.UTF-8 LANGUAGE=en GTK_MODULES=gail:atk-bridge
mkdir -m 700 -p "$XDG_RUNTIME_DIR"


# The debug log is on, so every decision is also a "Decision" line.
mkdir -p "$XDG_CONFIG_HOME/tavelle"
cat >"$XDG_CONFIG_HOME/tavelle/$desktop_id.conf" <<'INI'
[General]
detectionSettings="@ByteArray({\"keepsDebugLog\":true})"
INI

# Accessibility on, as the user switched it on (Tavelle itself does so only when asked to).
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled \
    variant:boolean:true >/dev/null || { echo "FAIL: accessibility could not be switched on"; exit 1; }
"$program" >"$work/log" 2>&1 &
pids+=($!)
wait_for 15 logged "typing quotes" || { echo "FAIL: the key tap did not start:"; cat "$work/log"; exit 1; }

# Types text into a fresh GTK entry and compares what the entry received.
type_into_entry() { # name text expected
    local name="$1" text="$2" expected="$3" window typed
    zenity --entry --title="$name" --text=Type >"$work/$name" 2>/dev/null &
    pids+=($!)
    window="$(xdotool search --sync --onlyvisible --name "$name" 2>/dev/null | head -n 1)"
    [[ -n "$window" ]] || { echo "FAIL: no zenity window"; exit 1; }
    sleep 1
    xdotool windowfocus --sync "$window"
    sleep 0.5
    xdotool type --delay 60 "$text"
    sleep 0.5
    xdotool key Return
    wait_for 10 test -s "$work/$name"
    typed="$(cat "$work/$name")"
    if [[ "$typed" != "$expected" ]]; then
        echo "FAIL: typed '$typed', expected '$expected'"
        cat "$work/log"
        exit 1
    fi
    echo "typed: $typed"
}

type_into_entry TavelleEnglish 'Say "hi" and it'"'"'s done' 'Say “hi” and it’s done'
language=en
if [[ "${3:-}" == recognizer ]]; then
    # German text gets German quotes where the build recognizes languages.
    type_into_entry TavelleGerman \
        'Wir haben heute lange gearbeitet, und dann sagte er "gut" und es'"'"'s war gut' \
        'Wir haben heute lange gearbeitet, und dann sagte er „gut“ und es’s war gut'
    language=de
fi

# Without a journal the lines go to standard error, where this test can see them.
if [[ ! -S /run/systemd/journal/socket ]]; then
    grep -q "tavelle\\[Decision\\]: .* curly $language from " "$work/log" ||
        { echo "FAIL: no decision line:"; cat "$work/log"; exit 1; }
fi

# In a terminal the quotes stay straight.
if command -v xterm >/dev/null; then
    xterm -title TavelleTerminal -e sh -c 'IFS= read -r line; printf %s "$line" >"$0"' \
        "$work/terminal" &
    pids+=($!)
    window="$(xdotool search --sync --onlyvisible --name TavelleTerminal 2>/dev/null | head -n 1)"
    [[ -n "$window" ]] || { echo "FAIL: no xterm window"; exit 1; }
    sleep 1
    xdotool windowfocus --sync "$window"
    sleep 0.5
    xdotool type --delay 80 'echo "hi"'
    xdotool key Return
    wait_for 10 test -s "$work/terminal"
    typed="$(cat "$work/terminal")"
    [[ "$typed" == 'echo "hi"' ]] || { echo "FAIL: the terminal got '$typed'"; exit 1; }
    echo "terminal: $typed"
    [[ -n "${SHOW_LOG:-}" ]] && cat "$work/log"
    grep -c "tavelle\[Decision\]" "$work/log" | sed "s/^/decision lines: /"
fi
