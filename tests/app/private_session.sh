# Sourced by the desktop-program tests: a scratch folder, the pids of everything they start,
# all stopped on exit (the session bus's own children, the accessibility bus launcher
# and its bus, go first), waiting for a condition or a log line, and the session tests' check
# of what a client printed and their restart of Tavelle.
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

wait_for() { # seconds condition...
    local tries=$(($1 * 20))
    shift
    for ((i = 0; i < tries; i++)); do "$@" && return 0; sleep 0.05; done
    return 1
}
logged() { grep -q "$1" "$work/log"; }
# client_printed NAME EXPECTED SECONDS: waits for what the client NAME printed on Return into
# $work/NAME.out and compares it; a failure shows its last errors and counts in $failures.
client_printed() {
    local name="$1" expected="$2" got
    wait_for "$3" test -s "$work/$name.out"
    got="$(cat "$work/$name.out")"
    if [[ "$got" == "$expected" ]]; then
        echo "ok   $name"
    else
        echo "FAIL $name: got '$got', expected '$expected'"
        tail -n 5 "$work/$name.err"
        failures=$((failures + 1))
    fi
}
# restart_tavelle: Tavelle ($tavelle) ends without a word and the script's start_tavelle starts
# it again, as the IBus daemon would; $started is when. The first one's log is kept beside.
restart_tavelle() {
    kill -KILL "$tavelle"
    wait "$tavelle" 2>/dev/null
    cat "$work/log" >>"$work/log.first"
    started=$(date +%s%N)
    start_tavelle
}
# restart_choosing_again ENGINE: Tavelle remembered ENGINE as the user's choice, is restarted
# and chooses it again without a new choice; failures count in $failures.
restart_choosing_again() {
    wait_for 10 logged "Remembered the input source $1" ||
        { echo "FAIL: the choice was not remembered"; failures=$((failures + 1)); }
    restart_tavelle
    wait_for 10 logged "Chose the input source $1 again" ||
        { echo "FAIL: the engine was not chosen again"; failures=$((failures + 1)); }
    echo "engine chosen again $((($(date +%s%N) - started) / 1000000)) ms after Tavelle's start"
}
