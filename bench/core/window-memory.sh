#!/usr/bin/env bash
# Prints the peak memory of tavelle-cli resolve over a stream of distinct, long window names:
# 300 lines, each a German sentence in a window of its own whose name is nearly 1 MB long. The
# resolver's window memory is bounded, so the figure stays near the program's own size.
# usage: bench/core/window-memory.sh [BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build}"
cli="$build/tools/cli/tavelle-cli"
[[ -x "$cli" ]] || { echo "build tavelle-cli first ($cli)" >&2; exit 1; }
command -v python3 > /dev/null || { echo "python3 is needed to make the input" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "GNU time (/usr/bin/time) is needed" >&2; exit 1; }
python3 - <<'PY' | /usr/bin/time -f "resolve, 300 distinct 1 MB window names: peak %M KB, %e s" "$cli" resolve > /dev/null
import json, sys
name = "w" * ((1 << 20) - 300)  # the line stays within the 1 MiB line limit
for i in range(300):
    sys.stdout.write(json.dumps({
        "before": "Er sagte, dass die Straße über die Brücke führt und wir später zurückkommen.",
        "inputs": {"window": name + str(i), "now": 1}}) + "\n")
PY
