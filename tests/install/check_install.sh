#!/usr/bin/env bash
# check_install.sh BUILD-FOLDER SAMPLES-FOLDER: installs the build into a
# temporary prefix and checks what lands there.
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
exit_status=$failures
exit $((exit_status > 0))
