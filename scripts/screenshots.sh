#!/usr/bin/env bash
# Renders every window, every settings pane and the tray menu of the sample launch, in English
# and in German, into OUTDIR/<lang>-<window>.png: scripts/screenshots.sh OUTDIR [BUILD]
set -euo pipefail
out="${1:?usage: screenshots.sh OUTDIR [BUILD]}"
build="${2:-$(cd "$(dirname "$0")/.." && pwd)/build}"
tool="$build/tests/ui/tavelle-screenshots"
[[ -x "$tool" ]] || { echo "build first: $tool is missing" >&2; exit 1; }
mkdir -p "$out"
for lang in en_US.UTF-8 de_DE.UTF-8; do
  # Offscreen rendering needs no display; the pictures are the widgets' own.
  QT_QPA_PLATFORM=offscreen LANG="$lang" LC_ALL= LANGUAGE= "$tool" "$out" 2>/dev/null
done
