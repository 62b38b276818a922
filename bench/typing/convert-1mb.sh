#!/usr/bin/env bash
# Prints how long tavelle-cli convert takes for 1 MB of prose (goal: under 2 s).
# usage: bench/typing/convert-1mb.sh [BUILD_DIR]; PROSE=file picks the text to repeat
# (default: tools/cli/sample.txt, which has a quote every 13 characters).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build}"
cli="$build/tools/cli/tavelle-cli"
sample="$here/../../tools/cli/sample.txt"
[[ -x "$cli" ]] || { echo "build tavelle-cli first ($cli)" >&2; exit 1; }
input="$(mktemp)"
trap 'rm -f "$input"' EXIT
source="${PROSE:-$sample}"
while (( $(stat -c %s "$input") < 1048576 )); do cat "$source" >> "$input"; done
truncate -s 1048576 "$input"
quotes=$(tr -cd "\"'" < "$input" | wc -c)
echo "input: 1 MB from $(basename "$source"), $quotes straight quotes"
for language in de en auto; do
  start=$EPOCHREALTIME
  if ! "$cli" convert --language "$language" "$input" > /dev/null 2>&1; then
    echo "convert --language $language: not available in this build"
    continue
  fi
  end=$EPOCHREALTIME
  awk -v l="$language" -v s="$start" -v e="$end" 'BEGIN { printf "convert --language %-4s 1 MB: %.2f s\n", l, e - s }'
done
