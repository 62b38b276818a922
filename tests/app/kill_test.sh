#!/usr/bin/env bash
# Kills a process that writes settings and rules through the stores at random moments, and
# checks after every kill that the stored file holds, for each value, either the one before
# the change in flight or the one after it: never anything else, never a broken file.
set -uo pipefail
writer="$1"
check="$2"
rounds="${3:-200}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
store="$work/tavelle/store.conf"
corrupt=0 wrong=0 old=0 new=0 settled=0 leftovers=0 early=0

for ((round = 1; round <= rounds; round++)); do
    read -r before_settings before_rules <<<"$("$check" "$store")"
    temporaries_before="$(ls "$work/tavelle"/store.conf.tmp-* 2>/dev/null | wc -l)"
    "$writer" "$store" >"$work/out" 2>/dev/null &
    pid=$!
    # Between 50 and 299 milliseconds in, wherever the writer happens to be.
    sleep "$(printf '0.%03d' $((RANDOM % 250 + 50)))"
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    last="$(tail -n 1 "$work/out")"
    if [[ -z "$last" ]]; then
        early=$((early + 1))
        continue
    fi
    state="${last%% *}" seq="${last##* }"
    read -r settings rules <<<"$("$check" "$store")"
    if [[ "$settings" == corrupt ]]; then
        corrupt=$((corrupt + 1))
        echo "round $round: the store cannot be read after a kill during: $last"
        continue
    fi
    # A temporary file left behind means the kill landed inside a write.
    temporaries_after="$(ls "$work/tavelle"/store.conf.tmp-* 2>/dev/null | wc -l)"
    ((temporaries_after > temporaries_before)) && leftovers=$((leftovers + 1))
    if [[ "$state" == done ]]; then
        if [[ "$settings" == "$seq" && "$rules" == "$seq" ]]; then
            settled=$((settled + 1))
        else
            wrong=$((wrong + 1))
            echo "round $round: after '$last' the store holds $settings/$rules"
        fi
    else
        # In flight: each value is the one before or the one after. Before the first change
        # of a round it is what the round found.
        if grep -q '^done' "$work/out"; then
            expected_old=("$((seq - 1))" "$((seq - 1))")
        else
            expected_old=("$before_settings" "$before_rules")
        fi
        index=0
        for value in "$settings" "$rules"; do
            previous="${expected_old[$index]}"
            index=$((index + 1))
            if [[ "$value" == "$previous" ]]; then old=$((old + 1))
            elif [[ "$value" == "$seq" ]]; then new=$((new + 1))
            else
                wrong=$((wrong + 1))
                echo "round $round: during '$last' a value is $value"
            fi
        done
    fi
done
# The settings start at minimumLetters 20; each change writes settings and rules.
writes="$(( ($("$check" "$store" | cut -d' ' -f1) - 20) * 2 ))"
echo "kill test: $rounds kills ($early before the first write); $writes writes in all;" \
     "values in flight at a kill: old $old, new $new; kills inside a file write: $leftovers;" \
     "finished changes intact: $settled; corrupt: $corrupt; wrong: $wrong"
[[ $corrupt -eq 0 && $wrong -eq 0 ]]
