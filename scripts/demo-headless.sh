#!/usr/bin/env bash
# The headless demo: a virtual display, a GTK text field, tavelle and xdotool; prints what was
# typed beside what the field received. Usage: scripts/demo-headless.sh [path/to/tavelle]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${TAVELLE_BUILD_DIR:-$top/build}"
exec python3 "$top/scripts/demo-headless.py" "${1:-$build/platform/linux/tavelle}"
