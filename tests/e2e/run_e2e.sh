#!/usr/bin/env bash
# End-to-end run of the viewer in Xvfb:
#   run_e2e.sh THUMBVIEW SCREENSHOT-FOLDER WRITE_FORMATS
# Exits 77 (skipped) when Xvfb, xdotool or ImageMagick's import is missing.
set -uo pipefail

program="$1"
shots="$2"
write_formats="$3"
here="$(cd "$(dirname "$0")" && pwd)"
samples="$here/../../samples"

source "$here/xvfb_session.sh"
start_session Xvfb xdotool import convert python3
# A catalogue that cannot live in its folder goes to the user's cache: here
# one of this run's own.
export XDG_CACHE_HOME="$work/cache-home"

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

# Starts the copy in folder, checks that its window appears over the folder
# (what: a description of the folder), closes it and checks that it ends
# with status 0 and a clean log.
open_and_close() {
  local folder="$1" log="$2" what="$3" window
  start_viewer "$folder" "$log"
  window="$(find_window "$(title_of "$folder")")"
  check "the window appears over $what" test -n "$window"
  [ -n "$window" ] && python3 "$here/close_window.py" "$window"
  wait_exit "$viewer_pid"
  check "it ends with status 0 ($status)" test "$status" -eq 0
  check "the run over $what is clean" clean_output "$log"
}

# The title of the main window over a folder.
title_of() { printf '%s \xe2\x80\x94 thumbview' "$(basename "$1")"; }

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
window="$(find_window "$(title_of "$folder")")"
if [ -z "$window" ]; then
  fail "the main window \"$(title_of "$folder")\" appears"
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
  open_and_close "$folder" "$work/restart.out" "a cache.dat of ${#content} bytes"
  check "cache.dat is unchanged" test "$(md5sum <"$folder/cache.dat")" = "$before"
done

# 6. A cache.dat that is not a file of the folder's own (a folder of that
# name, a link to a file outside): it is left alone, the window shows, and
# the catalogue goes to the user's cache.
folder="$work/blocked"
make_folder "$folder"
mkdir "$folder/cache.dat"
open_and_close "$folder" "$work/blocked.out" "a folder named cache.dat"
check "the folder named cache.dat is left alone" test -d "$folder/cache.dat"
check "the catalogue is kept in the user's cache" test -f "$XDG_CACHE_HOME"/thumbview/*-blocked/cache.dat

folder="$work/planted"
make_folder "$folder"
printf 'export PATH=/home/user/bin:$PATH\n' >"$work/victim.txt"
before="$(md5sum <"$work/victim.txt")"
ln -s ../victim.txt "$folder/cache.dat"
open_and_close "$folder" "$work/planted.out" "a cache.dat linked to a file outside"
check "the file behind the link keeps its bytes" test "$(md5sum <"$work/victim.txt")" = "$before"
check "the link is left alone" test "$(readlink "$folder/cache.dat")" = "../victim.txt"

# 7. File > Load over twelve images of the four formats: cache.dat gets one
# record per image in sorted order, the grid shows them three to a row, and
# Load is greyed out afterwards.
folder="$work/load"
make_folder "$folder"
cd "$folder"
convert -size 400x300 gradient:red-yellow a01.jpg
convert -size 200x300 gradient:blue-cyan PNG24:b02.png
convert -size 160x120 xc:green -fill yellow -draw "circle 80,60 80,20" -type truecolor BMP3:c03.bmp
convert -size 90x60 xc:orange -fill navy -draw "rectangle 10,10 80,50" d04.jpg
convert -size 640x480 gradient:purple-pink PNG24:e05.png
convert -size 50x50 xc:teal -type truecolor BMP3:f06.bmp
convert -size 300x300 radial-gradient:white-maroon g07.jpg
convert -size 120x90 xc:olive -fill red -draw "circle 60,45 60,10" PNG24:h08.png
convert -size 1000x200 gradient:navy-lime -type truecolor BMP3:i09.bmp
convert -size 100x90 xc:magenta j10.jpg
cp "$samples/chart.emf" "$samples/shapes.emf" .
# An old time for every file, so that a file rewritten later differs in
# its seconds.
touch -d '2024-01-02 03:04:05' -- *.jpg *.png *.bmp *.emf
cd - >/dev/null
expected="a01.jpg b02.png c03.bmp chart.emf d04.jpg e05.png f06.bmp g07.jpg h08.png i09.bmp j10.jpg shapes.emf"

# The names of cache.dat's records, space-separated; empty when malformed.
cached_names() { python3 "$here/cache_records.py" "$1" 2>/dev/null | tr '\n' ' ' | sed 's/ $//'; }

# Opens the File menu and chooses its first item by the keyboard.
choose_load() {
  xdotool mousemove --window "$1" 15 10 click 1
  sleep 0.5
  xdotool key Down Return
}

# Waits up to 60 seconds for cache.dat to hold the given names.
wait_for_cache() {
  for _ in $(seq 1 600); do
    [ "$(cached_names "$1")" = "$2" ] && return 0
    sleep 0.1
  done
  return 1
}

# Checks the grid in a screenshot of the window. While panels are still being
# placed it takes another, for up to 60 seconds; a grid that is wrong fails at
# once. With "bottom", the window is scrolled to its end first, so the check
# sees the last rows. The last check's report stays in $work/grid.txt.
wait_for_grid() {
  local window="$1" shot="$2" panels="$3" where="${4:-top}" scrolled=0 verdict
  if [ "$where" = bottom ]; then
    # The grid's height (the last row ends 128 pixels a row down) less the
    # client area's 252 pixels.
    scrolled=$(((panels + 2) / 3 * 128 - 252))
  fi
  local deadline=$((SECONDS + 60))
  while :; do
    if [ "$where" = bottom ]; then
      xdotool mousemove --window "$window" 200 150 click --repeat 20 5
      sleep 0.5
    fi
    import -window "$window" "$shot"
    python3 "$here/grid_check.py" "$shot" "$panels" 252 "$scrolled" >"$work/grid.txt"
    verdict=$?
    [ "$verdict" -ne 2 ] && return "$verdict"
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 1
  done
}

start_viewer "$folder" "$work/load.out"
window="$(find_window "$(title_of "$folder")")"
check "the window over twelve images appears" test -n "$window"
if [ -n "$window" ]; then
  import -window root "$shots/e2e-before-load.png"
  choose_load "$window"
  check "cache.dat holds one record per image, in sorted order" wait_for_cache "$folder/cache.dat" "$expected"
  check "the grid shows the thumbnails with captions" wait_for_grid "$window" "$shots/e2e-grid.png" 12
  cat "$work/grid.txt"
  check "scrolled to its end, the grid shows its last rows" \
    wait_for_grid "$window" "$shots/e2e-grid-end.png" 12 bottom
  cat "$work/grid.txt"

  # Load is greyed out: its text in the open menu is light, and choosing it
  # does not build cache.dat again.
  before="$(stat -c %y "$folder/cache.dat")"
  xdotool mousemove --window "$window" 15 10 click 1
  sleep 1
  import -window root "$shots/e2e-load-greyed.png"
  xdotool key Down Return
  sleep 3
  xdotool key Escape
  check "choosing Load again does nothing" test "$(stat -c %y "$folder/cache.dat")" = "$before"
  # Darkest pixel of the drop-down's item, greyed (after the load) and
  # enabled (in the menu shot of part 3), on a 0-1 grey scale.
  geometry="$(xdotool getwindowgeometry --shell "$window")"
  wx="$(sed -n 's/^X=//p' <<<"$geometry")"; wy="$(sed -n 's/^Y=//p' <<<"$geometry")"
  wh="$(sed -n 's/^HEIGHT=//p' <<<"$geometry")"
  item="80x24+$((wx + 4))+$((wy + wh - 252 + 2))"
  darkest() { convert "$1" -crop "$item" +repage -colorspace gray -format '%[fx:minima]' info:; }
  greyed="$(darkest "$shots/e2e-load-greyed.png")"
  enabled="$(darkest "$shots/e2e-file-menu.png")"
  check "the Load item is greyed out (darkest text $greyed, enabled $enabled)" \
    python3 -c "import sys; sys.exit(not (float('$greyed') > 0.3 and float('$enabled') < 0.2))"

  python3 "$here/close_window.py" "$window"
  wait_exit "$viewer_pid"
  check "the program ends with status 0 after the load ($status)" test "$status" -eq 0
  check "the load's run is clean" clean_output "$work/load.out"
fi

# 8. A second run over the folder with one image changed and one added: the
# changed image's record goes, and the records of both come last.
convert -size 200x300 gradient:black-white PNG24:"$folder/b02.png"
convert -size 80x80 xc:gold "$folder/c05.jpg"
expected="a01.jpg c03.bmp chart.emf d04.jpg e05.png f06.bmp g07.jpg h08.png i09.bmp j10.jpg shapes.emf b02.png c05.jpg"
start_viewer "$folder" "$work/second-load.out"
window="$(find_window "$(title_of "$folder")")"
check "the second run's window appears" test -n "$window"
if [ -n "$window" ]; then
  choose_load "$window"
  check "the changed and the new image come last in cache.dat" wait_for_cache "$folder/cache.dat" "$expected"
  check "the second run's grid shows the thumbnails" wait_for_grid "$window" "$shots/e2e-second-grid.png" 13
  check "the second run's grid shows its last rows" \
    wait_for_grid "$window" "$shots/e2e-second-grid-end.png" 13 bottom
  python3 "$here/close_window.py" "$window"
  wait_exit "$viewer_pid"
  check "the second run ends with status 0 ($status)" test "$status" -eq 0
  check "the second run is clean" clean_output "$work/second-load.out"
fi
check "no work file is left behind" test ! -e "$folder/tmp.dat"

# 9. Started from another folder on a folder of its own: the viewer shows
# that folder at once and keeps its catalogue there, copies nothing into it,
# stands a photo upright as its EXIF orientation says, and a double-click on
# a thumbnail hands its file to the desktop's opener (a stand-in here that
# notes what it was given).
folder="$work/holiday pics"
mkdir -p "$folder" "$work/bin"
convert -size 400x300 gradient:red-blue "$work/plain.jpg"
python3 - "$work/plain.jpg" "$folder/turned.jpg" <<'PY'
import sys
# An EXIF block whose orientation 6 says: turn the stored picture clockwise.
exif = (b"\xff\xe1\x00\x22Exif\x00\x00MM\x00\x2a\x00\x00\x00\x08\x00\x01"
        b"\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00\x00\x00\x00\x00")
jpeg = open(sys.argv[1], "rb").read()
open(sys.argv[2], "wb").write(jpeg[:2] + exif + jpeg[2:])
PY
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >>"%s"\n' "$work/opened" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
(cd "$work" && PATH="$work/bin:$PATH" exec "$program" "$folder" >"$work/argument.out" 2>&1) &
viewer_pid=$!
window="$(find_window "holiday pics $(printf '\xe2\x80\x94') thumbview")"
check "the window over the named folder appears, titled after it" test -n "$window"
if [ -n "$window" ]; then
  check "it loads at once, into cache.dat in that folder" wait_for_cache "$folder/cache.dat" "turned.jpg"
  sizes="$(python3 "$here/cache_records.py" --sizes "$folder/cache.dat" 2>/dev/null)"
  check "the turned photo's thumbnail stands upright ($sizes)" test "$sizes" = "turned.jpg 90x120"
  check "the grid shows it" wait_for_grid "$window" "$shots/e2e-argument-grid.png" 1
  geometry="$(xdotool getwindowgeometry --shell "$window")"
  wh="$(sed -n 's/^HEIGHT=//p' <<<"$geometry")"
  xdotool mousemove --window "$window" 68 $((wh - 252 + 58)) click --repeat 2 --delay 80 1
  for _ in $(seq 1 100); do [ -s "$work/opened" ] && break; sleep 0.1; done
  check "a double-click hands the image's URI to the opener ($(cat "$work/opened" 2>/dev/null))" \
    grep -qx "file://.*/holiday%20pics/turned.jpg" "$work/opened"
  python3 "$here/close_window.py" "$window"
  wait_exit "$viewer_pid"
  check "the run on a named folder ends with status 0 ($status)" test "$status" -eq 0
  check "the run on a named folder is clean" clean_output "$work/argument.out"
fi
check "nothing but cache.dat is added to the folder" \
  test "$(cd "$folder" && ls -A | tr '\n' ' ')" = "cache.dat turned.jpg "

# 10. The window follows its folder: images copied in get their records and
# panels while it stays open, one deleted loses them, and the next run's
# load finds nothing to change.
convert -size 120x90 xc:navy "$work/new1.jpg"
convert -size 90x120 gradient:gold-green PNG24:"$work/new2.png"
(cd "$work" && exec "$program" "$folder" >"$work/live.out" 2>&1) &
viewer_pid=$!
window="$(find_window "holiday pics $(printf '\xe2\x80\x94') thumbview")"
check "the window over the followed folder appears" test -n "$window"
if [ -n "$window" ]; then
  check "it shows the folder as it was" wait_for_cache "$folder/cache.dat" "turned.jpg"
  cp "$work/new1.jpg" "$work/new2.png" "$folder/"
  check "images copied in get their records" wait_for_cache "$folder/cache.dat" "turned.jpg new1.jpg new2.png"
  check "and their panels" wait_for_grid "$window" "$shots/e2e-live-grid.png" 3
  rm "$folder/turned.jpg"
  check "an image deleted loses its record" wait_for_cache "$folder/cache.dat" "new1.jpg new2.png"
  check "and its panel; the others close up" wait_for_grid "$window" "$shots/e2e-live-deleted.png" 2
  python3 "$here/close_window.py" "$window"
  wait_exit "$viewer_pid"
  check "the followed run ends with status 0 ($status)" test "$status" -eq 0
  check "the followed run is clean" clean_output "$work/live.out"
  before="$(md5sum <"$folder/cache.dat")"
  (cd "$work" && exec "$program" "$folder" >"$work/after-live.out" 2>&1) &
  viewer_pid=$!
  window="$(find_window "holiday pics $(printf '\xe2\x80\x94') thumbview")"
  check "the next run's grid shows the two images" wait_for_grid "$window" "$shots/e2e-live-next-run.png" 2
  python3 "$here/close_window.py" "$window"
  wait_exit "$viewer_pid"
  check "the next run's load leaves cache.dat as it was" test "$(md5sum <"$folder/cache.dat")" = "$before"
  check "the next run is clean" clean_output "$work/after-live.out"
fi

# 11. A folder of every format the viewer reads, each picture a flat colour
# of its own: every panel shows its picture's colour.
folder="$work/formats"
make_folder "$folder"
convert -size 320x240 xc:'#336699' "$folder/a1.jpg"
convert -size 320x240 xc:'#993333' PNG24:"$folder/a2.png"
if "$write_formats" "$folder" >"$work/formats.txt"; then
  names="a1.jpg a2.png $(cut -d' ' -f1 "$work/formats.txt" | tr '\n' ' ' | sed 's/ $//')"
  colours="336699 993333 $(cut -d' ' -f2 "$work/formats.txt" | tr '\n' ' ')"
  panels=$(wc -w <<<"$names")
  start_viewer "$folder" "$work/formats.out"
  window="$(find_window "$(title_of "$folder")")"
  check "the window over every format appears" test -n "$window"
  if [ -n "$window" ]; then
    choose_load "$window"
    check "cache.dat holds a record for every format ($names)" wait_for_cache "$folder/cache.dat" "$names"
    check "the grid shows every format's thumbnail" wait_for_grid "$window" "$shots/e2e-formats.png" "$panels"
    # shellcheck disable=SC2086
    check "each panel in view shows its picture's colour" \
      python3 "$here/panel_colours.py" "$shots/e2e-formats.png" 252 0 $colours
    check "scrolled to its end, the grid shows the last formats" \
      wait_for_grid "$window" "$shots/e2e-formats-end.png" "$panels" bottom
    # shellcheck disable=SC2086
    check "each panel of the last rows shows its picture's colour" \
      python3 "$here/panel_colours.py" "$shots/e2e-formats-end.png" 252 $(((panels + 2) / 3 * 128 - 252)) $colours
    python3 "$here/close_window.py" "$window"
    wait_exit "$viewer_pid"
    check "the run over every format ends with status 0 ($status)" test "$status" -eq 0
    check "the run over every format is clean" clean_output "$work/formats.out"
  fi
else
  fail "write_formats writes a picture of each newer format"
fi

# 12. On a screen at 200 %: a finely patterned picture's panel shows it at
# the screen's pixels, as the picture reduced by area to them, and cache.dat
# is byte for byte that of a run at 100 % over the same files.
sharp="$work/sharp"
plain="$work/plain"
make_folder "$sharp"
make_folder "$plain"
# Black and white squares of 20 pixels: 2.5 screen pixels in a panel.
convert -size 80x60 xc: +noise Random -colorspace gray -threshold 50% -scale 1600x1200 PNG24:"$sharp/squares.png"
convert -size 640x480 xc:'#336699' "$sharp/blue.jpg"
touch -d '2020-05-01 12:00:00' "$sharp/squares.png" "$sharp/blue.jpg"
cp -p "$sharp/squares.png" "$sharp/blue.jpg" "$plain/"
# load_at SCALE FOLDER: a run at that scale that loads the folder and
# closes; the window's screenshot goes to $work/scaled.png.
load_at() {
  (cd "$2" && QT_SCALE_FACTOR="$1" exec ./thumbview >"$work/scaled-$1.out" 2>&1) &
  viewer_pid=$!
  window="$(find_window "$(title_of "$2")")"
  check "the window at scale $1 appears" test -n "$window"
  [ -n "$window" ] || return
  choose_load "$window"
  check "cache.dat at scale $1 holds both records" wait_for_cache "$2/cache.dat" "blue.jpg squares.png"
  sleep 1
  import -window "$window" "$work/scaled.png"
  window_height="$(xdotool getwindowgeometry --shell "$window" | sed -n 's/^HEIGHT=//p')"
  python3 "$here/close_window.py" "$window"
  wait_exit "$viewer_pid"
  check "the run at scale $1 ends with status 0 ($status)" test "$status" -eq 0
  check "the run at scale $1 is clean" clean_output "$work/scaled-$1.out"
}
load_at 2 "$sharp"
cp "$work/scaled.png" "$shots/e2e-scaled.png"
# The second panel's picture: 100 x 67 points at (8 + 128 + 10, 8 + 22) in
# the client area, the bottom 252 points of the window (whose right and
# bottom edges the screen may cut off in the screenshot).
convert "$work/scaled.png" -crop "200x134+$((2 * 146))+$((window_height - 2 * 252 + 2 * 30))" +repage "$work/shown.png"
convert "$sharp/squares.png" -scale '200x134!' "$work/reduced.png"
mad="$(compare -metric MAE "$work/shown.png" "$work/reduced.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/')"
check "at 200 % the patterned panel is the picture reduced to its pixels (mean difference $mad of 1)" \
  python3 -c "import sys; sys.exit(not float('$mad') <= 12 / 255)"
check "the thumbnails for the screen went to the user's cache" \
  test -s "$(find "$XDG_CACHE_HOME/thumbview" -name thumbs-240.dat | head -1)"
load_at 1 "$plain"
check "cache.dat at 200 % is byte for byte that at 100 %" cmp -s "$sharp/cache.dat" "$plain/cache.dat"

echo "screenshots: $shots/e2e-file-menu.png $shots/e2e-second-copy-error.png $shots/e2e-grid.png" \
  "$shots/e2e-grid-end.png $shots/e2e-load-greyed.png $shots/e2e-second-grid.png $shots/e2e-argument-grid.png" \
  "$shots/e2e-live-grid.png $shots/e2e-live-deleted.png $shots/e2e-formats.png $shots/e2e-formats-end.png" \
  "$shots/e2e-scaled.png"
[ "$failures" -eq 0 ]
