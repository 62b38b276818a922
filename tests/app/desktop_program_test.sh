#!/usr/bin/env bash
# The desktop program in a private X11 session with its own session bus: it starts without
# switching the accessibility bus on by itself (that takes the user's consent), a second start
# opens the settings of the running one and exits 0 (also on another spelling of the display
# or beside the lock), a session manager's restore starts none, it empties a named defaults
# suite in a launch scenario, and ends cleanly on SIGTERM. Everything it starts is stopped by pid.
set -uo pipefail
program="$1"
cli="$2"
source "$(dirname "$0")/private_session.sh"
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

command -v Xvfb >/dev/null && command -v dbus-daemon >/dev/null || {
    echo "Xvfb or dbus-daemon missing; skipped"
    exit 77
}

Xvfb -displayfd 1 -screen 0 640x480x24 -nolisten tcp -noreset >"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.05; done
export DISPLAY=":$(head -n 1 "$work/display")"
[[ "$DISPLAY" != ":" ]] || { fail "Xvfb did not start"; exit 1; }

dbus-daemon --session --fork --print-address=1 --print-pid=1 >"$work/bus" || exit 1
export DBUS_SESSION_BUS_ADDRESS="$(sed -n 1p "$work/bus")"
pids+=("$(sed -n 2p "$work/bus")")
unset NO_AT_BRIDGE AT_SPI_BUS_ADDRESS XCTestConfigurationFilePath UI_TEST_SCENARIO UI_TEST_DEFAULTS_SUITE
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" XDG_DATA_HOME="$work/data"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"

bus_enabled() {
    dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
        org.freedesktop.DBus.Properties.Get string:org.a11y.Status string:IsEnabled 2>/dev/null |
        grep -q true
}

# A normal launch, with accessibility off.
if [[ -x /usr/libexec/at-spi-bus-launcher ]]; then
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
        org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled \
        variant:boolean:false >/dev/null 2>&1
fi
"$program" >"$work/log" 2>&1 &
app=$!
pids+=("$app")
wait_for 10 logged "started" || fail "no start line: $(cat "$work/log")"
if [[ -x /usr/libexec/at-spi-bus-launcher ]]; then
    ! bus_enabled || fail "the accessibility bus was switched on without the user's consent"
    # Switched on from outside, the bus's own signal says so: typing starts without a poll.
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
        org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled \
        variant:boolean:true >/dev/null 2>&1
    wait_for 5 logged "Now typing quotes" || fail "switching accessibility on went unnoticed: $(cat "$work/log")"
fi

# The launcher's startup id goes along to the running one.
second="$(DESKTOP_STARTUP_ID="launcher-1-host-tavelle_TIME42" "$program" 2>&1)"
status=$?
[[ $status -eq 0 && "$second" != *"already running"* ]] ||
    fail "a second start answered $status: $second"
wait_for 10 logged "started again" || fail "the running one did not open its settings: $(cat "$work/log")"
# Started at login while running, it stays quiet.
"$program" --autostart >/dev/null 2>&1 || fail "a second start at login answered $?"
# The same display spelt as a panel spells it, and a start whose environment hides the lock
# (another runtime folder): each reaches the running one, none runs beside it.
opened() { [[ "$(grep -c "started again" "$work/log")" -ge "$1" ]]; }
second="$(DISPLAY="$DISPLAY.0" timeout 10 "$program" 2>&1)" || fail "a start on $DISPLAY.0 answered $?: $second"
wait_for 10 opened 2 || fail "a start on $DISPLAY.0 did not reach the running one: $second"
mkdir -m 700 -p "$work/runtime2"
second="$(DISPLAY="unix$DISPLAY.0" XDG_RUNTIME_DIR="$work/runtime2" timeout 10 "$program" 2>&1)" ||
    fail "a start beside the lock answered $?: $second"
wait_for 10 opened 3 || fail "a start beside the lock did not reach the running one: $second"
DISPLAY="$DISPLAY.0" XDG_RUNTIME_DIR="$work/runtime2" timeout 10 "$program" --autostart >/dev/null 2>&1 ||
    fail "a start at login beside the lock answered $?"
# A session manager's restore neither fails nor starts one.
second="$(timeout 10 "$program" -session 10d7c3a4b5e6f7_1234 2>&1)" ||
    fail "a session restore answered $?: $second"
[[ -z "$second" ]] || fail "a session restore printed: $second"
[[ "$(pgrep -c -P $$ -x tavelle)" -eq 1 ]] || fail "more than one Tavelle runs: $(pgrep -a -P $$ -x tavelle)"

kill -TERM "$app"
wait "$app"
status=$?
[[ $status -eq 0 ]] || fail "SIGTERM ended the program with $status"
logged "Tavelle stopped" || fail "no clean stop: $(cat "$work/log")"

# Restored while none runs, it starts none either: the autostart entry brings it back.
second="$(timeout 10 "$program" --session 10d7c3a4b5e6f7_1234 2>&1)" ||
    fail "a session restore without Tavelle answered $?: $second"
! pgrep -P $$ -x tavelle >/dev/null || fail "a session restore started Tavelle"

# A launch scenario with a named suite starts from nothing and leaves the standard store.
mkdir -p "$XDG_CONFIG_HOME/tavelle"
cat >"$XDG_CONFIG_HOME/tavelle/e2e.conf" <<'INI'
[General]
appRules="@ByteArray({\"left.over\":{\"quoteMode\":\"off\",\"lockLanguage\":false}})"
INI
UI_TEST_SCENARIO=sample UI_TEST_DEFAULTS_SUITE=e2e "$program" >"$work/log" 2>&1 &
app=$!
pids+=("$app")
wait_for 10 logged "started in a launch scenario" || fail "no scenario start: $(cat "$work/log")"
"$cli" settings show --suite e2e | grep -q '"appRules" : {}' || fail "the suite was not emptied"
kill -INT "$app"
wait "$app" || fail "SIGINT ended the scenario launch with $?"

[[ $failures -eq 0 ]] && echo "all passed"
exit $((failures > 0))
