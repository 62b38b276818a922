#!/usr/bin/env bash
# The rules and settings sub-commands of tavelle-cli, from the outside.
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

[[ $failures -eq 0 ]] && echo "all passed"
exit $((failures > 0))
