#!/usr/bin/env bash
# Configures (once) and builds Tavelle into build/.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${TAVELLE_BUILD_DIR:-$top/build}"
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j "$(nproc)"
