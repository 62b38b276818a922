#!/usr/bin/env bash
# The quote benchmark: held-out text of the recognizer's sources that already uses
# typographic quotes (bench/quotes/held-out-quotes.tsv.xz), straightened and retyped through
# `tavelle-cli convert --each-line -z`, one paragraph per fresh field. Prints per language the
# share of quote characters restored with the language given, on a system of the same
# language and on one of the other language (LANG set for the run). Then the same three runs
# retype the code of the same sources' held-out man pages (bench/quotes/held-out-code.jsonl.xz),
# block by block and line by line, and print the share of its straight quotes kept straight.
# The other languages' held-out text (bench/quotes/held-out-languages.tsv.xz) is retyped with
# its language given, on a system of its language and on an English one (without a layout of
# the language, with it, and with all fields in one window), and so is the
# translated documentation and interface text the recognizer never reads
# (bench/quotes/held-out-docs.tsv.xz; its sources and licences are in held_out_docs.py),
# paragraph by paragraph in fresh fields and then each file's paragraphs one after another
# in one field, as a writer of the document types them. The English text is also
# typed on an English system with the layout of each other language, as its writers would.
#
# usage: bench/quotes/run.sh [BEFORE-TAVELLE-CLI]
# With another build's tavelle-cli every figure is printed for it too, as "before".
# The text file is rebuilt with
#   tools/train-recognizer/extract.py --typographic UNITS.tsv
#   bench/quotes/held_out.py UNITS.tsv OUT.tsv && xz -9 OUT.tsv
#   bench/quotes/held_out_languages.py UNITS.tsv OUT.tsv && xz -9 OUT.tsv
#   bench/quotes/held_out_docs.py ROOT OUT.tsv && xz -9 OUT.tsv   (ROOT: its packages unpacked)
# and the code with
#   bench/quotes/held_out_code.py OUT.jsonl && xz -9 OUT.jsonl
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
top="$(cd "$here/../.." && pwd)"
build="${TAVELLE_BUILD_DIR:-$top/build}"
cmake -S "$top" -B "$build" >/dev/null
cmake --build "$build" --target tavelle-cli -j4 >/dev/null
quoted="$(mktemp)"
code="$(mktemp)"
others="$(mktemp)"
docs="$(mktemp)"
trap 'rm -f "$quoted" "$code" "$others" "$docs"' EXIT
xz -dc "$here/held-out-quotes.tsv.xz" > "$quoted"
xz -dc "$here/held-out-languages.tsv.xz" > "$others"
xz -dc "$here/held-out-code.jsonl.xz" > "$code"
xz -dc "$here/held-out-docs.tsv.xz" > "$docs"
before=()
if [ $# -gt 0 ]; then
    before=(--before "$1")
fi
python3 -B "$here/score.py" "${before[@]}" --languages "$others" \
    --documents "$docs" "$build/tools/cli/tavelle-cli" \
    "$quoted" "$code"
