#!/usr/bin/env bash
# End-to-end run of the viewer in Xvfb: run_e2e.sh THUMBVIEW SCREENSHOT-FOLDER
# Exits 77 (skipped) when Xvfb, xdotool or ImageMagick's import is missing.
set -uo pipefail

program="$1"
shots="$2"
here="$(cd "$(dirname "$0")" && pwd)"

for tool in Xvfb xdotool import python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { local what="$1"; shift; if "$@"; then echo "ok: $what"; else fail "$what"; fi; }

# An X server of our own on a free display; it writes the display's number.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 300); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"
unset QT_QPA_PLATFORM

# A folder holding a copy of the viewer.
make_folder() {
  mkdir -p "$1"
  cp "$program" "$1/thumbview"
}

# Starts the copy in folder, its output going to log; the pid goes to
# $viewer_pid.
start_viewer() {
  (cd "$1" && exec ./thumbview >"$2" 2>&1) &
  viewer_pid=$!
}

# The first window called name, waiting up to 30 seconds.
find_window() {
  timeout 30 xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -1
}

# Waits up to 30 seconds for a viewer to end; its exit status goes to
# $status (124 when it had to be killed).
wait_exit() {
  local pid="$1"
  for _ in $(seq 1 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    wait "$pid"
    status=124
  else
    wait "$pid"
    status=$?
  fi
}

# No sanitizer report in a viewer's output.
clean_output() {
  ! grep -q -E 'ERROR: (Address|Leak|UndefinedBehavior)Sanitizer|runtime error:' "$1"
}

size_of() { stat -c %s "$1"; }

# 1. First start in a folder without cache.dat: an empty one is made.
folder="$work/first"
make_folder "$folder"
start_viewer "$folder" "$work/first.out"
main_pid=$viewer_pid
window="$(find_window Form1)"
if [ -z "$window" ]; then
  fail "the main window Form1 appears"
  cat "$work/first.out"
  exit 1
fi
check "cache.dat is created empty at start" test -f "$folder/cache.dat" -a ! -s "$folder/cache.dat"

# 2. A second copy in the same folder shows the open error and ends non-zero.
start_viewer "$folder" "$work/second.out"
second_pid=$viewer_pid
box="$(find_window thumbview)"
check "a second copy shows an error box" test -n "$box"
if [ -n "$box" ]; then
  sleep 0.5
  import -window root "$shots/e2e-second-copy-error.png"
  python3 "$here/close_window.py" "$box"
fi
wait_exit "$second_pid"
check "the second copy ends with a non-zero status ($status)" test "$status" -ne 0 -a "$status" -ne 124
check "the second copy leaves cache.dat empty" test ! -s "$folder/cache.dat"
check "the second copy's run is clean" clean_output "$work/second.out"

# 3. The File menu opens from the menu bar.
xdotool mousemove --window "$window" 15 10 click 1
sleep 1
import -window root "$shots/e2e-file-menu.png"
# A click in the client area closes the drop-down.
xdotool mousemove --window "$window" 200 150 click 1
sleep 0.5

# 4. Closing the window ends the program, leaving only an empty cache.dat.
python3 "$here/close_window.py" "$window"
wait_exit "$main_pid"
check "closing the window ends the program with status 0 ($status)" test "$status" -eq 0
check "the folder holds the program and an empty cache.dat" \
  test "$(cd "$folder" && ls -A | tr '\n' ' ')" = "cache.dat thumbview " -a ! -s "$folder/cache.dat"
check "the first copy's run is clean" clean_output "$work/first.out"

# 5. Restarted over its 0-byte cache.dat, and over a non-empty one, the file
# is left as it is.
for content in "" "some bytes"; do
  printf '%s' "$content" >"$folder/cache.dat"
  before="$(md5sum <"$folder/cache.dat")"
  start_viewer "$folder" "$work/restart.out"
  window="$(find_window Form1)"
  check "the window appears over a cache.dat of ${#content} bytes" test -n "$window"
  [ -n "$window" ] && python3 "$here/close_window.py" "$window"
  wait_exit "$viewer_pid"
  check "it ends with status 0 ($status)" test "$status" -eq 0
  check "cache.dat is unchanged" test "$(md5sum <"$folder/cache.dat")" = "$before"
  check "the restarted run is clean" clean_output "$work/restart.out"
done

# 6. A cache.dat that cannot be created (a folder of that name): the error
# is shown and the program ends non-zero without a window.
folder="$work/blocked"
make_folder "$folder"
mkdir "$folder/cache.dat"
start_viewer "$folder" "$work/blocked.out"
box="$(find_window thumbview)"
check "an unusable cache.dat shows an error box" test -n "$box"
check "no main window is shown" test -z "$(xdotool search --onlyvisible --name '^Form1$' 2>/dev/null)"
[ -n "$box" ] && python3 "$here/close_window.py" "$box"
wait_exit "$viewer_pid"
check "it ends with a non-zero status ($status)" test "$status" -ne 0 -a "$status" -ne 124
check "the folder named cache.dat is left alone" test -d "$folder/cache.dat"
check "the blocked run is clean" clean_output "$work/blocked.out"

echo "screenshots: $shots/e2e-file-menu.png $shots/e2e-second-copy-error.png"
[ "$failures" -eq 0 ]
