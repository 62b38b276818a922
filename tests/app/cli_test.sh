#!/usr/bin/env bash
# tavelle-cli from the outside: files, limits, exit status, help.
set -euo pipefail
cli="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
unset UI_TEST_DEFAULTS_SUITE || true
failures=0

expect() { # expected-status expected-output-fragment command...
    local status="$1" fragment="$2"
    shift 2
    local out rc=0
    out="$("$@" 2>&1)" || rc=$?
    if [[ "$rc" != "$status" || "$out" != *"$fragment"* ]]; then
        echo "FAIL: $* -> status $rc, output:"
        echo "$out"
        failures=$((failures + 1))
    fi
}

printf '{"snap_x":{"quoteMode":"off","lockLanguage":false},"com.example.Mail":{"quoteMode":"auto","defaultLanguage":"de","lockLanguage":true}}' >"$work/rules.json"
expect 0 '{
  "com.example.Mail" : {
    "defaultLanguage" : "de",
    "lockLanguage" : true,
    "quoteMode" : "auto"
  },
  "snap_x" : {
    "lockLanguage" : false,
    "quoteMode" : "off"
  }
}' "$cli" rules check "$work/rules.json"
expect 1 "notAFile: Choose a rules file, not a folder." "$cli" rules check "$work"
printf '{"a b":{"quoteMode":"auto","lockLanguage":true}}' >"$work/bad-id.json"
expect 1 "invalidAppID: This file names an app in a way no app can be named." \
    "$cli" rules check "$work/bad-id.json"
printf '{"a":{"quoteMode":"curly","lockLanguage":true}}' >"$work/bad-mode.json"
expect 1 "notRules: " "$cli" rules check "$work/bad-mode.json"
head -c 131073 /dev/zero | tr '\0' ' ' >"$work/large.json"
expect 1 "tooLarge: This file is too large to be a rules file." "$cli" rules check "$work/large.json"
expect 2 "usage" "$cli" rules
expect 0 '"appRules" : {}' "$cli" settings show

mkdir -p "$XDG_CONFIG_HOME/tavelle"
cat >"$XDG_CONFIG_HOME/tavelle/ui.conf" <<'INI'
[General]
detectionSettings=@ByteArray({\"stickySeconds\":300})
appRules="@ByteArray({\"a.b\":{\"quoteMode\":\"off\",\"lockLanguage\":false}})"
INI
expect 0 '"stickySeconds" : 300' "$cli" settings show --suite ui
expect 0 '"quoteMode" : "off"' "$cli" settings show --suite ui
UI_TEST_DEFAULTS_SUITE=ui expect 0 '"a.b" : {' "$cli" settings show
# Showing never empties the suite, unlike a launch of the program.
expect 0 '"a.b" : {' "$cli" settings show --suite ui
expect 1 "cannot name a defaults suite" "$cli" settings show --suite ../escape

# Showing only reads: not even an old leftover of a killed writer goes, nothing is written.
touch -d '2 days ago' "$XDG_CONFIG_HOME/tavelle/ui.conf.tmp-AbCdEf"
before="$(ls -la --time-style=full-iso "$XDG_CONFIG_HOME/tavelle")"
expect 0 '"a.b" : {' "$cli" settings show --suite ui
expect 0 '"appRules" : {}' "$cli" settings show --suite never-stored
[[ "$(ls -la --time-style=full-iso "$XDG_CONFIG_HOME/tavelle")" == "$before" ]] ||
    { echo "FAIL: settings show changed $XDG_CONFIG_HOME/tavelle"; failures=$((failures + 1)); }
expect 0 '"a.b" : {' "$cli" settings show --suite=ui
mkdir "$XDG_CONFIG_HOME/tavelle/folder.conf"
expect 1 "folder.conf is a folder" "$cli" settings show --suite folder

# Input that cannot be read, or is over a limit, ends in a message and status 1: never an
# abort, never a silent 0. The memory limit makes a reader that holds what it reads fail fast.
expect 1 "is a folder" "$cli" convert "$work"
expect 1 "cannot read $work/absent" "$cli" convert "$work/absent"
limited() { (ulimit -v 400000 && "$@"); }
expect 1 "larger than 4194304 bytes" limited "$cli" convert /dev/zero
expect 1 "larger than 4194304 bytes" limited "$cli" convert - </dev/zero
expect 1 "a record goes on for more than" limited "$cli" convert --each-line /dev/zero
huge() { head -c 300000000 /dev/zero | tr '\0' x; }
for command in decide detect resolve; do
    expect 1 '{"error":"the line is longer than 1048576 bytes","line":1}' \
        limited "$cli" "$command" < <(huge)
done
expect 1 "record 1 of standard input is longer than 1048576 bytes" \
    limited "$cli" convert --each-line --language=en < <(huge)
expect 1 "cannot read standard input" "$cli" detect <"$work"
printf '"x"' >"$work/unreadable.txt"
chmod 000 "$work/unreadable.txt"
if [[ $(id -u) -eq 0 ]]; then
    as_other() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
    chmod 755 "$work"
else
    as_other() { "$@"; }
fi
if as_other "$cli" --version >/dev/null 2>&1; then
    expect 1 "cannot read $work/unreadable.txt: Permission denied" \
        as_other "$cli" convert "$work/unreadable.txt"
    expect 1 "unreadable.txt: Permission denied" as_other "$cli" rules check "$work/unreadable.txt"
else
    echo "skipped: another user cannot run $cli here"
fi

# rules check: standard input, and what exactly is wrong.
expect 0 '"a.b" : {' "$cli" rules check - <<<'{"a.b":{"quoteMode":"off","lockLanguage":false}}'
expect 1 'member "a": "quoteMode" has an unknown value' "$cli" rules check "$work/bad-mode.json"
expect 1 "is a folder" "$cli" rules check "$work"

# The conveniences: --version and --help, for the tool and each command.
expect 0 "tavelle-cli 0." "$cli" --version
expect 0 "usage: tavelle-cli COMMAND" "$cli" --help
for command in convert decide detect resolve app rules settings; do
    expect 0 "usage: tavelle-cli $command" "$cli" "$command" --help
    expect 0 "Example:" "$cli" "$command" --help
    expect 0 "tavelle-cli 0." "$cli" "$command" --version
done
expect 0 "Limits: an input line at most 1048576 bytes" "$cli" decide --help
expect 0 "Er sagte „Hallo“." "$cli" convert --language=de <<<'Er sagte "Hallo".'

[[ $failures -eq 0 ]] && echo "all passed"
exit $((failures > 0))
