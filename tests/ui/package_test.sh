#!/usr/bin/env bash
# The Debian package holds the program, the command-line tool, their man pages, the desktop
# entry, the icon and the translations; unpacked into a scratch folder, the program its desktop
# entry names starts there.
set -uo pipefail
build="$1"
command -v dpkg-deb >/dev/null && command -v cpack >/dev/null || { echo "no dpkg-deb; skipped"; exit 77; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) ||
    { echo "FAIL: cpack: $(tail -5 "$work/cpack.log")"; exit 1; }
deb="$(ls "$work"/out/*.deb | head -n 1)"
[[ -f "$deb" ]] || { echo "FAIL: no package"; exit 1; }
dpkg-deb -x "$deb" "$work/root" || { echo "FAIL: the package does not unpack"; exit 1; }
failures=0
for pattern in 'bin/tavelle' 'bin/tavelle-cli' 'man1/tavelle.1.gz' 'man1/tavelle-cli.1.gz' \
               'applications/org.tavelle.Tavelle.desktop' \
               'icons/hicolor/scalable/apps/org.tavelle.Tavelle.svg' \
               'tavelle/translations/tavelle_de.qm' 'doc/tavelle/copyright' \
               'doc/tavelle/changelog.gz'; do
    [[ -n "$(find "$work/root" -path "*/$pattern" -print -quit)" ]] ||
        { echo "FAIL: the package has no $pattern"; failures=$((failures + 1)); }
done
entry="$(find "$work/root" -name org.tavelle.Tavelle.desktop -print -quit)"
exec_path="$(sed -n 's/^Exec=//p' "$entry" | cut -d' ' -f1)"
[[ "$exec_path" == /* ]] || { echo "FAIL: Exec is not absolute: $exec_path"; exit 1; }
version="$("$work/root$exec_path" --version 2>&1)" ||
    { echo "FAIL: $exec_path from the package did not start: $version"; failures=$((failures + 1)); }
[[ "$version" == "tavelle "* ]] || { echo "FAIL: --version printed: $version"; failures=$((failures + 1)); }
[[ $failures -eq 0 ]] && echo "all passed"
exit $((failures > 0))
