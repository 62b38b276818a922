#!/usr/bin/env bash
# Installs what is missing, builds, and runs Tavelle.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
build="${TAVELLE_BUILD_DIR:-$top/build}"
echo "Typed:"
cat "$top/tools/cli/sample.txt"
echo
echo "Tavelle:"
exec "$build/tools/cli/tavelle-cli" convert "$top/tools/cli/sample.txt"
