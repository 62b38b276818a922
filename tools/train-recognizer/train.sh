#!/usr/bin/env bash
# Rebuilds the recognizer's model from text that Debian packages ship, in one go:
# installs the packages, extracts their text, trains, calibrates, writes the model to
# recognizer/model/ and the held-out test snippets to bench/recognizer/.
#
# usage: tools/train-recognizer/train.sh [WORK-DIR]   (default: /var/tmp/tavelle-recognizer)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
top="$(cd "$here/../.." && pwd)"
work="${1:-/var/tmp/tavelle-recognizer}"
mkdir -p "$work"

sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
mapfile -t packages < <(sed 's/#.*//' "$here/packages.txt" | tr -s ' \t' '\n' | sed '/^$/d')
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
  python3 python3-numpy gettext xz-utils "${packages[@]}"

# Debian's own interpreter, which has python3-numpy.
python=/usr/bin/python3
echo "extracting text"
"$python" "$here/extract.py" "$work/units.tsv"
echo "training"
"$python" "$here/train.py" "$work/units.tsv" "$top/recognizer/model/ngram-model.bin" \
  --snippets "$work/test-snippets.tsv" | tee "$work/report.txt"
xz -9 -T0 -c "$work/test-snippets.tsv" > "$top/bench/recognizer/test-snippets.tsv.xz"
echo "model written to recognizer/model/ngram-model.bin"
