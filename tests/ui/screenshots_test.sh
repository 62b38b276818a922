#!/usr/bin/env bash
# The screenshot script writes a picture of every window in both languages.
set -uo pipefail
script="$1"
build="$2"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
"$script" "$out" "$build" || { echo "FAIL: the script failed"; exit 1; }
missing=0
for lang in en de; do
  for name in menu menu-quotes menu-last settings-general settings-apps settings-apps-empty \
              settings-permissions settings-advanced debuglog debuglog-empty about welcome \
              welcome-asked; do
    [[ -s "$out/$lang-$name.png" ]] || { echo "FAIL: $lang-$name.png missing"; missing=1; }
  done
done
exit $missing
