#!/usr/bin/env bash
# Tavelle's input-method engine in a headless GNOME Shell Wayland session, set up as a user
# sets it up: the input source "German (Tavelle)" chosen, GNOME starts IBus, IBus starts
# Tavelle from the build's component. GTK applications use their default input path (Wayland's
# text-input, GNOME Shell being their IBus client), Qt ones IBus's module (QT_IM_MODULE=ibus).
# Keys enter through Mutter's remote-desktop interface, as from a physical keyboard; the
# applications print what they hold on Return.
# Accessibility is switched on once Tavelle runs, as the user does at its word, so that Tavelle
# learns the focused application from the accessibility bus: each decision names the client,
# and a rule for the client's application applies.
# Usage: gnome_session_test.sh TAVELLE TAVELLE_CLI COMPONENT_DIR gtk3|gtk4|qt [QT_ENTRY]
# GNOME Shell refuses to run as root: there the session runs as a throwaway user.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

if [[ "${1:-}" != --inside ]]; then
    program="$1" group="$4"
    for tool in gnome-shell dbus-daemon dbus-update-activation-environment ibus-daemon gsettings; do
        command -v "$tool" >/dev/null || { echo "$tool missing; skipped"; exit 77; }
    done
    /usr/bin/python3 -c 'import dbusmock, gi' 2>/dev/null ||
        { echo "python3-dbusmock missing; skipped"; exit 77; }
    [[ "$group" != qt || -x "${5:-}" ]] || { echo "no Qt client; skipped"; exit 77; }
    [[ -x "$program" ]] || { echo "FAIL: no program $program"; exit 1; }
    if (($(id -u) != 0)); then
        exec "$0" --inside "$@"
    fi
    user="tavelle-gnome-$$"
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
        --user-group "$user" || { echo "FAIL: cannot add a user"; exit 1; }
    # Whatever ends the test, the user goes, and what ran as it.
    remove_user() {
        pkill -KILL -u "$user" 2>/dev/null
        userdel "$user" 2>/dev/null
    }
    trap remove_user EXIT
    trap 'exit 1' INT TERM
    env -i PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 SHOW_LOG="${SHOW_LOG:-}" \
        setpriv --reuid="$user" --regid="$user" --init-groups "$0" --inside "$@"
    exit $?
fi

shift
program="$(realpath "$1")" cli="$(realpath "$2")" components="$(realpath "$3")" group="$4"
qt_entry="$([[ -n "${5:-}" ]] && realpath "$5")"
source "$here/../app/private_session.sh"
chmod 700 "$work"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
mkdir -m 700 -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
unset DISPLAY WAYLAND_DISPLAY IBUS_ADDRESS GTK_IM_MODULE QT_IM_MODULE XMODIFIERS
unset XCTestConfigurationFilePath UI_TEST_SCENARIO UI_TEST_DEFAULTS_SUITE

# The system bus carries only a stand-in for logind, which GNOME Shell asks for its session.
dbus-daemon --session --address="unix:path=$work/system_bus" --fork --print-pid=1 \
    >"$work/system_bus.pid" || { echo "FAIL: no system bus"; exit 1; }
pids+=("$(cat "$work/system_bus.pid")")
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/system_bus"
/usr/bin/python3 -m dbusmock --system --template logind >"$work/logind.log" 2>&1 &
pids+=($!)
dbus-daemon --session --fork --print-address=1 --print-pid=1 >"$work/bus" || exit 1
export DBUS_SESSION_BUS_ADDRESS="$(sed -n 1p "$work/bus")"
pids+=("$(sed -n 2p "$work/bus")")

export WAYLAND_DISPLAY="we-gnome-$$" XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME
export LANG=C.UTF-8 LC_ALL=C.UTF-8 LANGUAGE=de GSK_RENDERER=cairo
# IBus starts Tavelle from this component, its output into the log.
mkdir -p "$work/components"
printf '#!/bin/sh\nexec "%s" "$@" >>"%s" 2>&1\n' "$program" "$work/log" >"$work/tavelle"
chmod +x "$work/tavelle"
sed "s|<exec>[^<]*</exec>|<exec>$work/tavelle --ibus</exec>|" "$components/tavelle.xml" \
    >"$work/components/tavelle.xml"
# The daemon will not run without its configuration component.
for component in /usr/share/ibus/component/dconf.xml /usr/share/ibus/component/gtkpanel.xml; do
    [[ -e "$component" ]] && ln -s "$component" "$work/components/"
done
export IBUS_COMPONENT_PATH="$work/components"
: >"$work/log"
# The clients of each group; TITLE is a case's window title.
case "$group" in
gtk3) client_command=(zenity --entry --title=TITLE --text=Type) ;;
gtk4) client_command=(/usr/bin/python3 "$here/entry.py" 4 TITLE) ;;
qt) client_command=("$qt_entry" TITLE) ;;
esac
# The application of the rule case: a desktop entry that starts the client titled Rule, and a
# rule that keeps its quotes straight.
mkdir -p "$XDG_DATA_HOME/applications"
printf '[Desktop Entry]\nType=Application\nName=Rule Test\nExec=%s\n' \
    "${client_command[*]//TITLE/Rule}" >"$XDG_DATA_HOME/applications/org.tavelle.RuleTest.desktop"
mkdir -p "$XDG_CONFIG_HOME/tavelle"
cat >"$XDG_CONFIG_HOME/tavelle/org.tavelle.Tavelle.conf" <<'INI'
[General]
detectionSettings="@ByteArray({\"keepsDebugLog\":true})"
appRules="@ByteArray({\"org.tavelle.RuleTest\":{\"quoteMode\":\"alwaysStraight\",\"lockLanguage\":false}})"
INI
# A test extension lets the test ask the shell (focus, overview) over its Eval call.
extension="$XDG_DATA_HOME/gnome-shell/extensions/tavelle-test@tavelle.org"
mkdir -p "$extension"
printf '{"uuid": "tavelle-test@tavelle.org", "name": "Tavelle test", "description": "test",
 "shell-version": ["43", "44", "45", "46"]}\n' >"$extension/metadata.json"
printf 'function init() {\n    return {enable() { global.context.unsafe_mode = true; }, disable() {}};\n}\n' \
    >"$extension/extension.js"

# Services the bus starts (dconf above all) must see this session's folders, or the shell
# never hears of the settings made here.
dbus-update-activation-environment HOME XDG_RUNTIME_DIR XDG_CONFIG_HOME XDG_DATA_HOME \
    XDG_CACHE_HOME WAYLAND_DISPLAY XDG_SESSION_TYPE XDG_CURRENT_DESKTOP DBUS_SYSTEM_BUS_ADDRESS \
    IBUS_COMPONENT_PATH LANG LC_ALL LANGUAGE || exit 1
gsettings set org.gnome.desktop.input-sources sources "[('ibus', 'tavelle:de')]"
gsettings set org.gnome.shell enabled-extensions "['tavelle-test@tavelle.org']"
gsettings set org.gnome.desktop.interface enable-animations false
gsettings set org.gnome.desktop.screensaver lock-enabled false
gsettings set org.gnome.desktop.session idle-delay 0

gnome-shell --headless --wayland --wayland-display "$WAYLAND_DISPLAY" \
    --virtual-monitor 1280x800 >"$work/shell.log" 2>&1 &
pids+=($!)
shell=$!
has_shell() {
    gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.gnome.Shell.Eval "'1'" 2>/dev/null | grep -q "true"
}
wait_for 60 has_shell || {
    echo "FAIL: GNOME Shell did not start:"
    tail -n 20 "$work/shell.log"
    exit 1
}

coproc KEYS { /usr/bin/python3 "$here/mutter_keys.py" 2>"$work/keys.log"; }
pids+=($KEYS_PID)
# keys COMMAND: the answer of the keyboard (see mutter_keys.py) in $answer.
keys() {
    answer=""
    echo "$*" >&"${KEYS[1]}" && read -r -t 120 -u "${KEYS[0]}" answer
    [[ "$answer" == ok* ]]
}
# shell_eval JS: its result (a string's, without the quotes) in $answer.
shell_eval() {
    keys eval "$1" || return 1
    answer="${answer#ok }" && answer="${answer#\"}" && answer="${answer%\"}"
}

started() { shell_eval "Main.layoutManager._startingUp ? 'starting' : 'up'" && [[ "$answer" == up ]]; }
wait_for 60 started || { echo "FAIL: the shell did not finish starting: $answer"; tail -n 20 "$work/keys.log"; exit 1; }
shell_eval "Main.overview.hide(); 'hidden'"

# GNOME restarts IBus when Xwayland starts (Tavelle's X11 path makes it start), and the new
# daemon starts Tavelle again; GNOME's choice of the engine may come before Tavelle serves it.
# Then the source is chosen again, as a user would, and the test says so.
engine_is() { [[ "$(ibus engine 2>/dev/null)" == "$1" ]]; }
ensure_engine() {
    wait_for 10 engine_is "$1" && return 0
    echo "note: IBus has no engine $1 (now '$(ibus engine 2>&1)'); the input source is chosen again"
    shell_eval "imports.ui.status.keyboard.getInputSourceManager().currentSource.activate(true); ''"
    wait_for 10 engine_is "$1" || { echo "FAIL: IBus has no engine $1"; exit 1; }
}
# choose_source LAYOUT: the user's one input source becomes Tavelle's for LAYOUT.
choose_source() {
    gsettings set org.gnome.desktop.input-sources sources "[('ibus', 'tavelle:$1')]"
    layout="$1"
    ensure_engine "tavelle:$1"
}
# Xwayland first (an X client makes GNOME start it), and with it the restart of IBus.
shell_eval "imports.gi.GLib.getenv('DISPLAY')" && DISPLAY="$answer" setxkbmap -query >/dev/null
xim_daemon() { pgrep -u "$(id -u)" -f -- "ibus-daemon .*--xim" >/dev/null; }
wait_for 20 xim_daemon || echo "note: IBus was not started again for Xwayland"
layout=de
ensure_engine tavelle:de
served() { logged "Serving Tavelle's input sources"; }
wait_for 10 served || {
    echo "FAIL: IBus did not start Tavelle's engine:"
    cat "$work/log"
    tail -n 20 "$work/shell.log"
    exit 1
}

# Accessibility on while Tavelle runs, as at the user's word: GNOME's lasting switch, which the
# accessibility bus's launcher follows.
gsettings set org.gnome.desktop.interface toolkit-accessibility true
accessibility_on() {
    gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
        --method org.freedesktop.DBus.Properties.Get org.a11y.Status IsEnabled 2>/dev/null |
        grep -q true
}
wait_for 20 accessibility_on || { echo "FAIL: the accessibility bus was not switched on"; exit 1; }

failures=0
# The window titled $1 has the keyboard focus.
focus_window() {
    local title="$1"
    focused() {
        shell_eval "const w = global.display.focus_window; w ? w.get_title() : ''" &&
            [[ "$answer" == "$title" ]] && return 0
        shell_eval "const w = global.get_window_actors().map(a => a.meta_window)
            .find(w => w.get_title() === '$title'); if (w) w.activate(global.get_current_time()); ''"
        return 1
    }
    wait_for 30 focused
}
# Types the steps in $steps with DELAY ms per key (0: as fast as the keyboard goes), then
# Return. A step is text, key:NAMES or pause:SECONDS.
type_steps() {
    local delay="$1" step
    keys delay "$delay"
    for step in "${steps[@]}"; do
        case "$step" in
            key:*) keys key "${step#key:}" ;;
            pause:*) sleep "${step#pause:}" ;;
            *) keys type "$step" ;;
        esac
    done
    sleep 0.3
    keys key Return
}
# check NAME EXPECTED DELAY COMMAND... : starts a client, types $steps into it and compares
# what it printed on Return.
check() {
    local name="$1" expected="$2" delay="$3"
    shift 3
    "$@" >"$work/$name.out" 2>"$work/$name.err" &
    client=$!
    pids+=($!)
    if ! focus_window "$name"; then
        echo "FAIL $name: no focused window"
        tail -n 5 "$work/$name.err"
        failures=$((failures + 1))
        return
    fi
    # Tavelle hears of the window on the accessibility bus, on its own way beside the shell's.
    # The first GTK 3 client of the session tells the bus only once an event wakes it: Shift.
    if ! wait_for 5 logged "names pid $client in front" &&
        ! { keys key Shift_L && wait_for 30 logged "names pid $client in front"; }; then
        echo "FAIL $name: the accessibility bus did not name the client in front"
        failures=$((failures + 1))
    fi
    # The client may quit on Return: its application is asked now.
    app="$("$cli" app "$client" | sed -n 's/.*"name":"\([^"]*\)".*/\1/p')"
    sleep 0.5
    type_steps "$delay"
    client_printed "$name" "$expected" 20
    named_client "$name"
    kill "$client" 2>/dev/null
}
# named_client NAME: every decision since the last case named the client's application ($app),
# as Tavelle sees its process.
seen=0
named_client() {
    local decisions
    decisions="$(sed -n "$((seen + 1)),\$p" "$work/log" | grep 'Decision\]: ')"
    seen="$(wc -l <"$work/log")"
    if [[ -z "$app" || -z "$decisions" ]] || grep -qvF "Decision]: $app " <<<"$decisions"; then
        echo "FAIL $1: a decision did not name the client ($app):"
        sed 's/, signals.*//' <<<"$decisions" | sort | uniq -c
        failures=$((failures + 1))
    fi
}

german="Sie meinte 'vielleicht' und er sagte \"Hallo\", dann ging sie"
german_out='Sie meinte ‚vielleicht‘ und er sagte „Hallo“, dann ging sie'
english="He said 'maybe' and we said \"yes\", it's fine"
english_out='He said ‘maybe’ and we said “yes”, it’s fine'
# The opening quote typed before the field's language is known takes the preferred language's
# (German); the closing one finds the quoted words English and rewrites the pair.
revisit='"We have not said that" and she left'
revisit_out='“We have not said that” and she left'
umlaut="Sie sagte 'schön' und ging"
umlaut_out='Sie sagte ‚schön‘ und ging'
# Backspace right after a replacement and after a pairing rewrite takes it back.
backspace=('Er sagte "' key:BackSpace x " und 'Hallo'" key:BackSpace ' ok')
backspace_out="Er sagte \"x und ’Hallo' ok"

rule="Er sagte \"Hallo\" und 'ja'"

# run NAME EXPECTED DELAY: one case in a new client of $client_command (TITLE: its title).
run() {
    local name="$1" expected="$2" delay="$3" command=() word
    for word in "${client_command[@]}"; do command+=("${word//TITLE/$name}"); done
    keys layout "$layout"
    check "$name" "$expected" "$delay" "${command[@]}"
}
# cases PREFIX: every case in the group's kind of client.
cases() {
    local prefix="$1"
    # First, while Tavelle remembers no language for the application.
    steps=("$revisit"); run "${prefix}Revisit" "$revisit_out" 0
    if ! logged "opening rewritten from de"; then
        echo "FAIL ${prefix}Revisit: the opening quote was not revisited"
        failures=$((failures + 1))
    fi
    steps=("$german"); run "${prefix}German" "$german_out" 0
    steps=("$german"); run "${prefix}German50" "$german_out" 50
    # GNOME Shell 43 passes a deletion's count on as it is; GTK 3 reads it as bytes, so the
    # engine counts bytes for a GTK 3 process, which it knows from the accessibility bus.
    steps=("${backspace[@]}"); run "${prefix}Backspace" "$backspace_out" 0
    steps=("$umlaut"); run "${prefix}Umlaut" "$umlaut_out" 0
    # The rule of the client's application keeps its quotes straight.
    steps=("$rule"); run Rule "$rule" 0
    if ! grep -q 'Decision\]: Rule Test [^:]*: appAlwaysStraight ' "$work/log"; then
        echo "FAIL Rule: the application's rule did not decide"
        failures=$((failures + 1))
    fi
    choose_source us
    steps=("$english"); run "${prefix}English" "$english_out" 0
    choose_source de
}

case "$group" in
gtk3) cases Gtk3 ;;
gtk4) cases Gtk4 ;;
# As gnome-session sets it where IBus is installed; Qt chooses its platform itself.
qt) export QT_IM_MODULE=ibus && cases Qt ;;
esac

# Every rewrite went to the client as one deletion and one commit.
if grep -q "Edit posted in part" "$work/log"; then
    echo "FAIL: an edit was posted in part"
    failures=$((failures + 1))
fi
if ((failures > 0)) || [[ -n "${SHOW_LOG:-}" ]]; then
    echo "--- tavelle log"; cat "$work/log"
fi
exit $((failures > 0))
