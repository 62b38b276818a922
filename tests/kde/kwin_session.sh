# Shared by the KWin session tests (sourced after tests/app/private_session.sh): a private
# session of their own and a headless KWin in it.

# kwin_private_session KWIN_KEYS: the user's folders, a session bus, KWin's fake input allowed
# for KWIN_KEYS, a German layout and Tavelle's debug log on.
kwin_private_session() {
    local keys="$1"
    unset XCTestConfigurationFilePath UI_TEST_SCENARIO UI_TEST_DEFAULTS_SUITE IBUS_ADDRESS
    unset WAYLAND_DISPLAY DISPLAY SWAYSOCK GTK_IM_MODULE QT_IM_MODULE XMODIFIERS QT_QPA_PLATFORM
    export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
    export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
    mkdir -m 700 "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
    export XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=KDE
    dbus-daemon --session --fork --print-address=1 --print-pid=1 >"$work/bus" || exit 1
    export DBUS_SESSION_BUS_ADDRESS="$(sed -n 1p "$work/bus")"
    pids+=("$(sed -n 2p "$work/bus")")

    # KWin lets only programs whose desktop entry asks for it use its fake input.
    mkdir -p "$XDG_DATA_HOME/applications"
    cat >"$XDG_DATA_HOME/applications/kwin_keys.desktop" <<EOT
[Desktop Entry]
Type=Application
Name=kwin_keys
Exec=$keys
NoDisplay=true
X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input
EOT
    printf '[Layout]\nLayoutList=de\nUse=true\n' >"$XDG_CONFIG_HOME/kxkbrc"
    mkdir -p "$XDG_CONFIG_HOME/tavelle"
    cat >"$XDG_CONFIG_HOME/tavelle/org.tavelle.Tavelle.conf" <<'INI'
[General]
detectionSettings="@ByteArray({\"keepsDebugLog\":true})"
INI
}

# start_kwin SOCKET [KWIN_ARGUMENTS...]: KWin with its own Xwayland on SOCKET; exports
# WAYLAND_DISPLAY and DISPLAY, sets $kwin; skips the test where KWin cannot start.
start_kwin() {
    local socket="$1"
    shift
    # The installed binary carries a file capability (cap_sys_resource) that a container's
    # bounding set may lack; a plain copy runs.
    cp "$(command -v kwin_wayland)" "$work/kwin_wayland"
    "$work/kwin_wayland" --virtual --width 1280 --height 800 --xwayland --no-lockscreen \
        --socket "$socket" "$@" >"$work/kwin.log" 2>&1 &
    kwin=$!
    pids+=($kwin)
    has_session() { [[ -S "$XDG_RUNTIME_DIR/$socket" ]] && [[ -n "$(xwayland)" ]]; }
    wait_for 20 has_session || {
        echo "KWin could not start here; skipped:"
        tail -n 5 "$work/kwin.log"
        exit 77
    }
    export WAYLAND_DISPLAY="$socket"
    # KWin's own Xwayland, as Tavelle meets it in a session.
    export DISPLAY="$(tr '\0' '\n' <"/proc/$(xwayland)/cmdline" | grep -m 1 '^:')"
}
xwayland() { pgrep -P "$kwin" -x Xwayland; }

# named_client STEP: the decisions since the last call named the client. KWin tells its process:
# the GTK clients and the Qt 5 one (PyQt) by their program, Python; the Qt 6 client (a program
# of no known application) by its pid. Counts a failure otherwise.
seen=0
named_client() {
    local decisions name
    [[ "$group" == qt ]] && name="pid $client" || name="Python"
    decisions="$(sed -n "$((seen + 1)),\$p" "$work/log" | grep 'Decision\]: ')"
    seen="$(wc -l <"$work/log")"
    if [[ -z "$decisions" ]] || grep -qv "Decision\]: $name\b" <<<"$decisions"; then
        echo "FAIL $1: a decision did not name the application ($name):"
        sed 's/ text: .*//' <<<"$decisions" | sort | uniq -c
        failures=$((failures + 1))
    fi
}
