#!/usr/bin/env bash
# Installs what is missing, builds, and runs Tavelle in the user's X11 session. Without a
# display it runs the headless demo instead: a virtual display, a GTK field, Tavelle typing.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
build="${TAVELLE_BUILD_DIR:-$top/build}"
if [[ -n "${DISPLAY:-}" ]] && xdpyinfo >/dev/null 2>&1; then
  echo "Tavelle runs on $DISPLAY; stop it with Ctrl+C. Logs: journalctl --user -t tavelle"
  exec "$build/app/tavelle" "$@"
fi
echo "No X11 display here: running the headless demo."
exec "$top/scripts/demo-headless.sh" "$build/app/tavelle"
