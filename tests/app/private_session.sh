# Sourced by the desktop-program tests: a scratch folder and the pids of everything they
# start, all stopped on exit (the session bus's own children, the accessibility bus launcher
# and its bus, go first).
work="$(mktemp -d)"
pids=()

cleanup() {
    for pid in "${pids[@]}"; do
        for child in $(pgrep -P "$pid" 2>/dev/null); do
            for grandchild in $(pgrep -P "$child" 2>/dev/null); do kill "$grandchild" 2>/dev/null; done
            kill "$child" 2>/dev/null
        done
        kill "$pid" 2>/dev/null
    done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
