#!/usr/bin/env bash
# Rebuilds the recognizer's model from text that Debian packages ship, in one go:
# installs the packages, fetches those it only reads, extracts their text, trains, calibrates,
# writes the model to recognizer/model/ and the held-out test snippets and prose to
# bench/recognizer/.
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

# Packages that are read, not installed: the list LIST.txt fetched into WORK/NAME-debs (apt
# checks them against the signed archive), compared with LIST.sha256, unpacked into WORK/NAME.
unpack() {
  local list="$1" name="$2" packages
  mapfile -t packages < <(sed 's/#.*//' "$here/$list.txt" | tr -s ' \t' '\n' | sed '/^$/d')
  rm -rf "$work/$name-debs" "$work/$name"
  mkdir -p "$work/$name-debs" "$work/$name"
  (cd "$work/$name-debs" && apt-get download -qq "${packages[@]}")
  if ! (cd "$work/$name-debs" && sha256sum --quiet -c "$here/$list.sha256"); then
    echo "warning: the packages of $list.txt differ from those the committed files were made" \
         "from ($list.sha256); the results will differ a little" >&2
    (cd "$work/$name-debs" && sha256sum -- *.deb) > "$work/$list.sha256"
  fi
  for deb in "$work/$name-debs"/*.deb; do
    dpkg-deb -x "$deb" "$work/$name"
  done
}
unpack downloads root
unpack held-out held-out-root

# Debian's own interpreter, which has python3-numpy.
python=/usr/bin/python3
echo "extracting text"
"$python" "$here/extract.py" --root "$work/root" --names "$work/names.tsv" "$work/units.tsv"
echo "training"
"$python" "$here/train.py" "$work/units.tsv" "$top/recognizer/model/ngram-model.bin" \
  --snippets "$work/test-snippets.tsv" --names "$work/names.tsv" | tee "$work/report.txt"
xz -9 -T0 -c "$work/test-snippets.tsv" > "$top/bench/recognizer/test-snippets.tsv.xz"
echo "cutting the held-out prose"
"$python" -B "$top/bench/recognizer/held_out_prose.py" "$work/held-out-root" \
  "$work/held-out-prose.tsv" "$work/units.tsv"
xz -9 -T0 -c "$work/held-out-prose.tsv" > "$top/bench/recognizer/held-out-prose.tsv.xz"
echo "model written to recognizer/model/ngram-model.bin"
