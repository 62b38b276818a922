#!/usr/bin/env bash
# Lintian reports no error on the Debian package the build tree makes (its warnings and notes
# are printed). The package is made with the /usr prefix a system package has, whatever prefix
# the tree was configured with: only the prefix written into the entries differs.
set -uo pipefail
build="$1"
command -v lintian >/dev/null && command -v cpack >/dev/null || { echo "no lintian; skipped"; exit 77; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work/out" -D CPACK_PACKAGING_INSTALL_PREFIX=/usr \
    >"$work/cpack.log" 2>&1) || { echo "FAIL: cpack: $(tail -5 "$work/cpack.log")"; exit 1; }
deb="$(ls "$work"/out/*.deb 2>/dev/null | head -n 1)"
[[ -f "$deb" ]] || { echo "FAIL: no package"; exit 1; }
lintian --display-info --pedantic "$deb" >"$work/lintian.log" 2>&1
status=$?
grep -v '^running with root privileges' "$work/lintian.log"
# 0: nothing at error level; 2: errors; anything else: lintian itself failed.
[[ $status -eq 0 || $status -eq 2 ]] || { echo "FAIL: lintian ended with status $status"; exit 1; }
if grep -q '^E:' "$work/lintian.log"; then
    echo "FAIL: lintian reports errors"
    exit 1
fi
echo "no lintian errors in $(basename "$deb") ($(stat -c %s "$deb") bytes)"
