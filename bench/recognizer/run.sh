#!/usr/bin/env bash
# Builds and runs the comparison of the n-gram recognizer with CLD2 on the held-out
# snippets (bench/recognizer/test-snippets.tsv.xz, written by tools/train-recognizer), then
# the last eight words judged among each language's writer's languages (users_languages.py),
# on those snippets and on the held-out prose of manuals the training never reads
# (held-out-prose.tsv.xz, written by tools/train-recognizer as well).
#
# usage: bench/recognizer/run.sh [MODEL.bin]   (default: the model built into the program)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
top="$(cd "$here/../.." && pwd)"
build="${TAVELLE_BUILD_DIR:-$top/build}"
if ! dpkg-query -W -f='${Status}' libcld2-dev 2>/dev/null | grep -q "install ok installed"; then
  echo "libcld2-dev is needed: scripts/install-deps.sh installs it" >&2
  exit 1
fi
cmake -S "$top" -B "$build" >/dev/null
cmake --build "$build" --target recognizer_compare tavelle-cli -j4 >/dev/null
snippets="$(mktemp)"
prose="$(mktemp)"
trap 'rm -f "$snippets" "$prose"' EXIT
xz -dc "$here/test-snippets.tsv.xz" > "$snippets"
xz -dc "$here/held-out-prose.tsv.xz" > "$prose"
"$build/bench/recognizer/recognizer_compare" "$snippets" "$@"
# The recognizer as the resolver asks it: among the languages of a writer of each language.
python3 -B "$here/users_languages.py" "$build/tools/cli/tavelle-cli" "$snippets"
echo "held-out prose:"
python3 -B "$here/users_languages.py" "$build/tools/cli/tavelle-cli" "$prose"
python3 -B "$here/users_languages.py" "$build/tools/cli/tavelle-cli" "$prose" words2-3
