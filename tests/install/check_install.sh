#!/usr/bin/env bash
# check_install.sh BUILD-FOLDER SAMPLES-FOLDER: installs the build into a
# temporary prefix, checks what lands there and starts the installed viewer.
set -uo pipefail
build="$1"
samples="$2"

prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
failures=0
check() { local what="$1"; shift; if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi; }

cmake --install "$build" --prefix "$prefix" >"$prefix/install.log" 2>&1 || { cat "$prefix/install.log"; exit 1; }
entry="$prefix/share/applications/thumbview.desktop"
check "the executable is installed" test -x "$prefix/bin/thumbview"
check "the desktop entry is installed" test -f "$entry"
check "the icon is installed" test -f "$prefix/share/icons/hicolor/scalable/apps/thumbview.svg"
check "the desktop entry is valid" desktop-file-validate "$entry"
check "the entry opens folders" grep -qx 'MimeType=inode/directory;' "$entry"
check "the entry passes the folder to the viewer" grep -qx 'Exec=thumbview %f' "$entry"
# The installed viewer, started on a copy of the samples, loads it at once
# into its cache.dat; it is then closed by a signal.
folder="$prefix/pictures"
mkdir "$folder"
cp "$samples"/*.* "$folder"/
"$prefix/bin/thumbview" "$folder" >"$prefix/viewer.log" 2>&1 &
viewer=$!
loaded() { [ "$(python3 "$(dirname "$0")/../e2e/cache_records.py" "$folder/cache.dat" 2>/dev/null | wc -l)" -gt 0 ]; }
for _ in $(seq 1 300); do loaded && break; kill -0 $viewer 2>/dev/null || break; sleep 0.1; done
check "the installed viewer shows the folder it is started on" loaded
kill $viewer 2>/dev/null
wait $viewer 2>/dev/null
[ $failures -eq 0 ] || cat "$prefix/viewer.log"
exit $((failures > 0))
