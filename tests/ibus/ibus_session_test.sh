#!/usr/bin/env bash
# Tavelle's input-method engine in a private session: an IBus daemon with its own session bus,
# the build's component file, a Tavelle engine chosen, and real applications using the IBus
# input module; the application prints what it received. Under Xvfb xdotool types; the
# wayland group runs a real Wayland compositor (sway, headless) and types with wtype through
# its virtual-keyboard protocol.
# Usage: ibus_session_test.sh TAVELLE COMPONENT_DIR gtk3|gtk4|qt|speed|exec|wayland|wayland_restart
#        [QT_ENTRY]
# (exec: Tavelle is not started; choosing its engine makes the daemon start it. wayland_restart:
# the application known over the accessibility bus alone, Tavelle restarted, its X display
# gone and back, the daemon restarted; then the same with a plain layout chosen.)
set -uo pipefail
program="$1" components="$2" group="$3" qt_entry="${4:-}"
wayland=0
[[ "$group" == wayland* ]] && wayland=1
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../app/private_session.sh"

if ((wayland)); then
    tools=(sway swaymsg wtype dbus-daemon ibus-daemon ibus gdbus python3)
else
    tools=(Xvfb dbus-daemon ibus-daemon ibus xdotool setxkbmap zenity)
fi
for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null || { echo "$tool missing; skipped"; exit 77; }
done
[[ -d /usr/lib/x86_64-linux-gnu/gtk-3.0/3.0.0/immodules || -n "$(find /usr/lib -name im-ibus.so 2>/dev/null | head -n 1)" ]] ||
    { echo "the GTK input module of IBus is missing; skipped"; exit 77; }
unset XCTestConfigurationFilePath UI_TEST_SCENARIO UI_TEST_DEFAULTS_SUITE IBUS_ADDRESS
unset WAYLAND_DISPLAY DISPLAY SWAYSOCK

if ((wayland)); then
    [[ -n "$(find /usr/lib -path '*platforms/libqwayland*' 2>/dev/null | head -n 1)" ]] ||
        { echo "Qt's Wayland platform (qt6-wayland) is missing; skipped"; exit 77; }
    # The compositor refuses to run as root; there it runs as nobody, in a folder of its own
    # whose socket the clients (root) reach through a link in their runtime folder.
    mkdir -m 700 "$work/compositor"
    as_user=()
    if (($(id -u) == 0)); then
        chown nobody "$work/compositor" && chmod 711 "$work"
        as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    fi
    printf 'output HEADLESS-1 resolution 1024x768\n' >"$work/sway.conf"
    env -i PATH="$PATH" HOME="$work/compositor" XDG_RUNTIME_DIR="$work/compositor" \
        WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        "${as_user[@]}" sway -c "$work/sway.conf" >"$work/compositor.log" 2>&1 &
    pids+=($!)
    socket() { find "$work/compositor" -name 'wayland-*' -type s 2>/dev/null | head -n 1; }
    has_socket() { [[ -n "$(socket)" && -n "$(find "$work/compositor" -name 'sway-ipc*' -type s)" ]]; }
    wait_for 15 has_socket || {
        echo "the headless compositor could not start here; skipped:"
        tail -n 5 "$work/compositor.log"
        exit 77
    }
    mkdir -m 700 -p "$work/runtime"
    ln -s "$(socket)" "$work/runtime/wayland-0"
    export WAYLAND_DISPLAY=wayland-0 XDG_SESSION_TYPE=wayland
    export SWAYSOCK="$(find "$work/compositor" -name 'sway-ipc*' -type s | head -n 1)"
    export GDK_BACKEND=wayland QT_QPA_PLATFORM=wayland
else
    Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/display" 2>/dev/null &
    pids+=($!)
    wait_for 10 test -s "$work/display" || { echo "FAIL: no display"; exit 1; }
    export DISPLAY=":$(head -n 1 "$work/display")" XDG_SESSION_TYPE=x11
fi
dbus-daemon --session --fork --print-address=1 --print-pid=1 >"$work/bus" || exit 1
export DBUS_SESSION_BUS_ADDRESS="$(sed -n 1p "$work/bus")"
pids+=("$(sed -n 2p "$work/bus")")
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" XDG_DATA_HOME="$work/data"
export XDG_CACHE_HOME="$work/cache"
# German is the language the user prefers; the Compose table is en_US's (C.UTF-8 has none).
export LANG=C.UTF-8 LC_ALL=C.UTF-8 LC_CTYPE=en_US.UTF-8 LANGUAGE=de NO_AT_BRIDGE=1
export IBUS_COMPONENT_PATH="$components"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
if [[ "$group" == wayland_restart ]]; then
    # Accessibility on, as a user switches it on: the applications register on its bus.
    unset NO_AT_BRIDGE
    # Its launcher, started by the bus, puts its socket in this test's runtime folder (without
    # one, in a folder under HOME that every session of the machine shares).
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.UpdateActivationEnvironment \
        "dict:string:string:XDG_RUNTIME_DIR,$XDG_RUNTIME_DIR" >/dev/null || exit 1
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
        org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled \
        variant:boolean:true >/dev/null || { echo "accessibility bus missing; skipped"; exit 77; }
    # Xwayland's part is played by a display whose number stays when it is started again.
    command -v Xvfb >/dev/null || { echo "Xvfb missing; skipped"; exit 77; }
    for xdisplay in $(seq 140 199) ""; do
        [[ -n "$xdisplay" && ! -e /tmp/.X11-unix/X$xdisplay && ! -e /tmp/.X$xdisplay-lock ]] && break
    done
    [[ -n "$xdisplay" ]] || { echo "no free X display number; skipped"; exit 77; }
    start_x() {
        Xvfb ":$xdisplay" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
        xserver=$!
        pids+=($!)
        wait_for 10 test -e "/tmp/.X11-unix/X$xdisplay"
    }
    start_x || { echo "FAIL: no X display"; exit 1; }
    # As on sway and KDE: GNOME's schemas may be installed, but no input source is set in them
    # (a settings file of the test's own), so only Tavelle's memory knows the user's choice.
    export GSETTINGS_BACKEND=keyfile
    # IBus's plain layouts beside Tavelle's engines: the user switches to one.
    simple=/usr/share/ibus/component/simple.xml
    [[ -e "$simple" ]] || { echo "IBus's plain engines missing; skipped"; exit 77; }
    mkdir "$work/components"
    ln -s "$components/tavelle.xml" "$simple" "$work/components/"
    export IBUS_COMPONENT_PATH="$work/components"
fi

# The daemon forks even with --daemonize=no; its address file names the process that stays.
xim=(--xim)
((wayland)) && xim=()
ibus-daemon --panel=disable "${xim[@]}" --replace --daemonize=no --cache=none --config=disable \
    >"$work/ibus.log" 2>&1 &
daemon_pid() { sed -n 's/^IBUS_DAEMON_PID=//p' "$XDG_CONFIG_HOME"/ibus/bus/* 2>/dev/null; }
has_daemon() { [[ -n "$(daemon_pid)" ]]; }
wait_for 10 has_daemon || { echo "FAIL: ibus-daemon did not start"; cat "$work/ibus.log"; exit 1; }
pids+=("$(daemon_pid)")

mkdir -p "$XDG_CONFIG_HOME/tavelle"
cat >"$XDG_CONFIG_HOME/tavelle/org.tavelle.Tavelle.conf" <<'INI'
[General]
detectionSettings="@ByteArray({\"keepsDebugLog\":true})"
INI
start_tavelle() {
    # As the daemon starts it: no welcome window to take the focus.
    if [[ "$group" == wayland_restart ]]; then
        # The compositor's window list is not Tavelle's to read: the accessibility bus alone
        # tells the application in front. Its X display is the stand-in for Xwayland, and it
        # picks the platform of its windows itself.
        env -u SWAYSOCK -u QT_QPA_PLATFORM DISPLAY=":$xdisplay" "$program" --ibus >"$work/log" 2>&1 &
    else
        "$program" --ibus >"$work/log" 2>&1 &
    fi
    tavelle=$!
    pids+=($!)
    wait_for 15 logged "Serving Tavelle's input sources" ||
        { echo "FAIL: the engine is not served:"; cat "$work/log"; exit 1; }
}
[[ "$group" != exec ]] && start_tavelle
# The daemon starts itself again, as `ibus restart` asks it (over its own bus, as everywhere
# here); Tavelle follows it to the new one.
restart_daemon() {
    local served
    served="$(grep -c "Serving Tavelle's input sources" "$work/log")"
    gdbus call --address "$(ibus address)" --dest org.freedesktop.IBus \
        --object-path /org/freedesktop/IBus --method org.freedesktop.IBus.Exit true >/dev/null
    served_again() { (($(grep -c "Serving Tavelle's input sources" "$work/log") > served)); }
    wait_for 20 served_again || { echo "FAIL: Tavelle does not serve the new daemon"; failures=$((failures + 1)); }
    # The new daemon may be a process of its own.
    pids+=("$(daemon_pid)")
}
chosen_again() { (($(grep -c "Chose the input source tavelle:de again" "$work/log") >= $1)); }

choose_engine() {
    if ((wayland)); then
        # The ibus tool would also run setxkbmap, an X11 program; here the engine is chosen
        # over the daemon's own bus.
        gdbus call --address "$(ibus address)" --dest org.freedesktop.IBus \
            --object-path /org/freedesktop/IBus --method org.freedesktop.IBus.SetGlobalEngine \
            "$1" >/dev/null
    else
        ibus engine "$1"
    fi
}
((wayland)) || setxkbmap de
choose_engine tavelle:de || { echo "FAIL: cannot choose the engine"; ibus list-engine; exit 1; }
if [[ "$group" == exec ]]; then
    # The daemon started the component's program (its output goes nowhere).
    started() { pgrep -P "$(daemon_pid)" -f -- "--ibus" >/dev/null; }
    wait_for 15 started || { echo "FAIL: the daemon did not start Tavelle"; exit 1; }
    echo "(the daemon's own start of Tavelle: no log)" >"$work/log"
fi
export GTK_IM_MODULE=ibus QT_IM_MODULE=ibus GSK_RENDERER=cairo
((wayland)) || export QT_QPA_PLATFORM=xcb

failures=0
# The window titled $1 has the keyboard focus.
focus_window() {
    if ((wayland)); then
        titled() { swaymsg -t get_tree 2>/dev/null | grep -q "\"name\": \"$1\""; }
        wait_for 15 titled "$1" || return 1
        swaymsg "[title=\"^$1\$\"] focus" >/dev/null
    else
        # Asked again until found: a search gives up when a window of the client before goes
        # away meanwhile.
        local window=""
        visible() { window="$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)"; [[ -n "$window" ]]; }
        wait_for 20 visible "$1" || return 1
        sleep 1
        xdotool windowfocus --sync "$window"
    fi
}
# Types the steps in $steps with DELAY ms per key, then Return. Each wtype run is a keyboard
# of its own that arrives with its first key and whose leaving takes the window's focus (Qt
# then drops text still on its way): it waits a moment before and after typing. wtype joins
# texts that follow each other with a space: they are made one.
type_steps() {
    local delay="$1" step
    if ((wayland)); then
        local args=(-s 300 -d "$((delay > 0 ? delay : 1))") joins=0 typed=0
        for step in "${steps[@]}"; do
            case "$step" in
                key:*) for key in ${step#key:}; do args+=(-k "$key"); done; joins=0 ;;
                pause:*) args+=(-s "$(awk "BEGIN { print ${step#pause:} * 1000 }")"); joins=0 ;;
                *) if ((joins)); then args[-1]+="$step"; else args+=("$step"); fi; joins=1
                   typed=$((typed + ${#step})) ;;
            esac
        done
        # At machine speed a loaded machine's client is still working through the keys when
        # wtype is done: its keyboard leaves only once the client has had time for them all.
        wtype "${args[@]}" -s "$((delay > 0 ? 500 : 500 + 4 * typed))"
        wtype -s 300 -k Return
        return
    fi
    for step in "${steps[@]}"; do
        case "$step" in
            key:*) xdotool key --delay "$((delay > 30 ? delay : 30))" ${step#key:} ;;
            pause:*) sleep "${step#pause:}" ;;
            *) xdotool type --delay "$delay" -- "$step" ;;
        esac
    done
    sleep 0.5
    xdotool key Return
}
# The machine-speed text: ROUNDS German sentences in $text (typed) and $text_out (wanted),
# the first ten of them in $short and $short_out.
machine_speed_text() {
    local sentence='Wir haben heute lange gearbeitet, und dann sagte er "gut" und ging nach Hause. '
    local sentence_out='Wir haben heute lange gearbeitet, und dann sagte er „gut“ und ging nach Hause. '
    local round
    text="" text_out=""
    for round in $(seq "$1"); do
        text+="$sentence" text_out+="$sentence_out"
        ((round == 10)) && short="${text% }" short_out="${text_out% }"
    done
}
# Starts a client, types into it and compares what it printed on Return.
# check NAME EXPECTED DELAY COMMAND... ; the keys come from the steps in $steps.
check() {
    local name="$1" expected="$2" delay="$3"
    shift 3
    "$@" >"$work/$name.out" 2>"$work/$name.err" &
    client=$!
    pids+=($!)
    if ! focus_window "$name"; then
        echo "FAIL $name: no window"
        tail -n 5 "$work/$name.err"
        failures=$((failures + 1))
        return
    fi
    sleep 0.5
    type_steps "$delay"
    # Long texts keep a loaded machine's client busy for a while after the last key.
    client_printed "$name" "$expected" 40
}

german='Wir haben heute lange gearbeitet, und dann sagte er "gut" und es'"'"'s war gut'
german_out='Wir haben heute lange gearbeitet, und dann sagte er „gut“ und es’s war gut'
english='We worked for a long time today, and then he said "good" and it'"'"'s fine'
english_out='We worked for a long time today, and then he said “good” and it’s fine'

case "$group" in
gtk3)
    steps=("$german"); check GermanGtk3 "$german_out" 40 zenity --entry --title=GermanGtk3 --text=Type
    steps=("$english"); check EnglishGtk3 "$english_out" 40 zenity --entry --title=EnglishGtk3 --text=Type
    # Backspace right after a replacement and after a pairing rewrite takes it back.
    steps=('Er sagte "' key:BackSpace x " und 'Hallo'" key:BackSpace ' ok "' key:"BackSpace BackSpace" '!')
    check BackspaceGtk3 "Er sagte \"x und ’Hallo' ok !" 60 zenity --entry --title=BackspaceGtk3 --text=Type
    steps=('Er sagte "ja" und es'"'"'s'); check PasswordGtk3 'Er sagte "ja" und es'"'"'s' 40 zenity --password --title=PasswordGtk3
    steps=('echo "Hallo" und es'"'"'s'); check TerminalGtk3 'echo "Hallo" und es'"'"'s' 40 "$here/entry.py" 3 TerminalGtk3 terminal
    steps=('Er sagte "ja"'); check UrlGtk3 'Er sagte "ja"' 40 "$here/entry.py" 3 UrlGtk3 url
    # The engine composes dead keys itself: on us(intl) the quote keys are dead.
    setxkbmap us intl && choose_engine tavelle:us:intl
    steps=('We worked for a long time today, and then he said ' key:"dead_diaeresis space" yes
           key:"dead_diaeresis space" ' in a caf' key:"dead_acute e")
    check DeadKeysGtk3 'We worked for a long time today, and then he said “yes” in a café' 60 zenity --entry --title=DeadKeysGtk3 --text=Type
    ;;
gtk4)
    # GTK 4 makes its input context on the first key and reorders keys typed faster than a
    # typist: one warm-up key, then a typist's pace.
    steps=(key:"x BackSpace" "$german"); check GermanGtk4 "$german_out" 150 "$here/entry.py" 4 GermanGtk4
    steps=(key:"x BackSpace" "$english"); check EnglishGtk4 "$english_out" 150 "$here/entry.py" 4 EnglishGtk4
    ;;
qt)
    [[ -x "$qt_entry" ]] || { echo "no Qt client; skipped"; exit 77; }
    steps=("$german"); check GermanQt "$german_out" 40 "$qt_entry" GermanQt
    steps=("$english"); check EnglishQt "$english_out" 40 "$qt_entry" EnglishQt
    # Qt hands a key the engine let pass (here the user's BackSpace) to the field only after
    # the engine's answer came back, behind text the engine commits meanwhile: typed at a
    # typist's pace.
    steps=('Er sagte "' key:BackSpace x " und 'Hallo'" key:BackSpace ' ok "' key:"BackSpace BackSpace" '!')
    check BackspaceQt "Er sagte \"x und ’Hallo' ok !" 100 "$qt_entry" BackspaceQt
    ;;
exec)
    steps=("$german"); check GermanStarted "$german_out" 40 zenity --entry --title=GermanStarted --text=Type
    ;;
speed)
    # Machine speed: every character arrives once and in order, the quotes decided on.
    machine_speed_text 26
    steps=("${text% }"); check SpeedGtk3 "${text_out% }" 0 zenity --entry --title=SpeedGtk3 --text=Type
    if [[ -x "$qt_entry" ]]; then
        steps=("${text% }"); check SpeedQt "${text_out% }" 0 "$qt_entry" SpeedQt
    fi
    echo "typed ${#text} characters at machine speed into GTK 3 and Qt"
    # GTK 4 after its warm-up key; with 2,054 characters at this speed its entry under Xvfb
    # never answered the Return key, so it is given ten sentences.
    steps=(key:x pause:0.3 key:BackSpace pause:0.3 "$short")
    check SpeedGtk4 "$short_out" 0 "$here/entry.py" 4 SpeedGtk4
    echo "typed ${#short} characters at machine speed into GTK 4"
    ;;
wayland)
    # GTK 4 and Qt as Wayland clients of a real compositor, keys from its virtual keyboard.
    steps=("$german"); check GermanWayland "$german_out" 40 "$here/entry.py" 4 GermanWayland
    steps=("$english"); check EnglishWayland "$english_out" 40 "$here/entry.py" 4 EnglishWayland
    steps=('Er sagte "' key:BackSpace x " und 'Hallo'" key:BackSpace ' ok "' key:"BackSpace BackSpace" '!')
    check BackspaceWayland "Er sagte \"x und ’Hallo' ok !" 100 "$here/entry.py" 4 BackspaceWayland
    if [[ -x "$qt_entry" ]]; then
        steps=("$german"); check GermanQtWayland "$german_out" 40 "$qt_entry" GermanQtWayland
        # Qt names no program: the compositor tells the focused window's process.
        logged "Decision\]: pid $client text" ||
            { echo "FAIL: the Qt window's process $client was not known"; failures=$((failures + 1)); }
        steps=("$english"); check EnglishQtWayland "$english_out" 40 "$qt_entry" EnglishQtWayland
    fi
    # Machine speed (1 ms per key, wtype's least).
    machine_speed_text 13
    # GTK 4 gets ten sentences, as under Xvfb: on a loaded two-core machine its entry had not
    # answered Return within the wait after thirteen.
    steps=("$short"); check SpeedWayland "$short_out" 0 "$here/entry.py" 4 SpeedWayland
    if [[ -x "$qt_entry" ]]; then
        steps=("${text% }"); check SpeedQtWayland "${text_out% }" 0 "$qt_entry" SpeedQtWayland
    fi
    echo "typed ${#short} characters at machine speed into GTK 4 and ${#text} into Qt"
    # GTK's clients by the program they name, Qt's by the compositor: every decision knew
    # the application's process.
    if logged "Decision\]: pid 0 text"; then
        echo "FAIL: a decision without the application's process"
        failures=$((failures + 1))
    fi
    ;;
wayland_restart)
    [[ -x "$qt_entry" ]] || { echo "no Qt client; skipped"; exit 77; }
    # Qt names no program to IBus, and here the compositor tells nobody.
    steps=("$german"); check GermanQtAccessible "$german_out" 40 "$qt_entry" GermanQtAccessible
    logged "Decision\]: pid $client text" || {
        echo "FAIL: the Qt window's process $client was not known over the accessibility bus"
        failures=$((failures + 1))
    }
    # Tavelle stops and starts again: the engine still chosen works again without a new choice.
    wait_for 15 logged "Now typing quotes" || { echo "FAIL: no X11 key path"; failures=$((failures + 1)); }
    restart_choosing_again tavelle:de
    steps=("$english"); check EnglishRestarted "$english_out" 40 "$here/entry.py" 4 EnglishRestarted
    # Xwayland goes away and comes back: Tavelle and its engines stay, its X11 path returns.
    wait_for 15 logged "Now typing quotes" || { echo "FAIL: no X11 key path"; failures=$((failures + 1)); }
    kill -KILL "$xserver"
    wait_for 10 logged "The X display went away" ||
        { echo "FAIL: the display's end was not noticed"; failures=$((failures + 1)); }
    steps=("$german"); check GermanWithoutX "$german_out" 40 "$qt_entry" GermanWithoutX
    started=$(date +%s%N)
    start_x || { echo "FAIL: no X display again"; failures=$((failures + 1)); }
    typing_again() { (($(grep -c "Now typing quotes" "$work/log") >= 2)); }
    wait_for 15 typing_again ||
        { echo "FAIL: the X11 key path did not start again"; failures=$((failures + 1)); }
    echo "X11 key path back $((($(date +%s%N) - started) / 1000000)) ms after its display"
    kill -0 "$tavelle" 2>/dev/null || { echo "FAIL: tavelle ended"; failures=$((failures + 1)); }
    steps=("$english"); check EnglishXBack "$english_out" 40 "$here/entry.py" 4 EnglishXBack
    # The user restarts IBus (ibus restart): the new daemon knows no engine; Tavelle serves it
    # anew and chooses the remembered one.
    started=$(date +%s%N)
    restart_daemon
    wait_for 20 chosen_again 2 ||
        { echo "FAIL: the engine was not chosen again after IBus's restart"; failures=$((failures + 1)); }
    echo "engine chosen again $((($(date +%s%N) - started) / 1000000)) ms after IBus's restart"
    steps=("$german"); check GermanIBusRestarted "$german_out" 40 "$qt_entry" GermanIBusRestarted
    # A plain layout chosen: Tavelle forgets its engine, and neither its own restart nor the
    # daemon's takes the keyboard back.
    choose_engine xkb:de::deu
    wait_for 10 logged "Forgot the input source: IBus now uses xkb:de::deu" ||
        { echo "FAIL: the engine was not forgotten"; failures=$((failures + 1)); }
    restart_tavelle
    wait_for 10 logged "No input source of Tavelle's to choose again" ||
        { echo "FAIL: Tavelle chose an engine after its restart"; failures=$((failures + 1)); }
    restart_daemon
    left_alone() { (($(grep -c "No input source of Tavelle's to choose again" "$work/log") >= 2)); }
    wait_for 20 left_alone ||
        { echo "FAIL: Tavelle chose an engine after IBus's restart"; failures=$((failures + 1)); }
    steps=("$german"); check GermanPlain "$german" 40 "$here/entry.py" 4 GermanPlain
    ;;
esac

if ((failures > 0)) || [[ -n "${SHOW_LOG:-}" ]]; then
    [[ -f "$work/log.first" ]] && { echo "--- the earlier tavelles' log"; cat "$work/log.first"; }
    echo "--- tavelle log"; cat "$work/log"
fi
exit $((failures > 0))
