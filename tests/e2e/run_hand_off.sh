#!/usr/bin/env bash
# The selected images handed on, in the real viewer under Xvfb, driven with
# real clicks and key presses:
#   run_hand_off.sh THUMBVIEW DROP_TARGET SCREENSHOT-FOLDER
# What is selected is read back from the X clipboard after Ctrl+C. Exits 77
# (skipped) when Xvfb, xdotool, xclip or ImageMagick is missing.
set -uo pipefail

program="$1"
drop_target="$2"
shots="$3"
here="$(cd "$(dirname "$0")" && pwd)"

source "$here/xvfb_session.sh"
start_session Xvfb xdotool xclip import convert python3
# The user's home, data (the trash) and cache folders: this run's own, on
# the same file system as the images.
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CACHE_HOME="$work/home/.cache"
mkdir -p "$HOME"

# Seven images; the first name has a space in it.
folder="$work/pics"
mkdir -p "$folder"
names=("a b.png" b.png c.png d.png e.png f.png g.png)
colours=(red orange gold green teal blue purple)
for i in "${!names[@]}"; do
  convert -size 200x150 "xc:${colours[$i]}" "PNG24:$folder/${names[$i]}"
done

# A stand-in opener first on PATH: it adds its arguments to a record.
mkdir -p "$work/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >>"%s"\n' "$work/opened" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"

(cd "$work" && PATH="$work/bin:$PATH" exec "$program" "$folder" >"$work/viewer.out" 2>&1) &
viewer_pid=$!
window="$(timeout 30 xdotool search --sync --onlyvisible --name "^pics $(printf '\xe2\x80\x94') thumbview\$" | head -1)"
if [ -z "$window" ]; then
  fail "the window over the images appears"
  cat "$work/viewer.out"
  exit 1
fi

cached_names() { python3 "$here/cache_records.py" "$1" 2>/dev/null | tr '\n' ' ' | sed 's/ $//'; }
wait_for() {
  for _ in $(seq 1 300); do "$@" && return 0; sleep 0.1; done
  return 1
}
all_cached() { [ "$(cached_names "$folder/cache.dat")" = "a b.png b.png c.png d.png e.png f.png g.png" ]; }
check "the folder loads at once" wait_for all_cached
sleep 1

# The client area begins below the menu bar: 252 pixels above the window's
# bottom. Panel k's picture is centred at (68, 63) of its place, three
# places a row, 128 pixels apart.
geometry="$(xdotool getwindowgeometry --shell "$window")"
wx="$(sed -n 's/^X=//p' <<<"$geometry")"
wy="$(sed -n 's/^Y=//p' <<<"$geometry")"
wh="$(sed -n 's/^HEIGHT=//p' <<<"$geometry")"
client_top=$((wh - 252))
panel_x() { echo $((8 + $1 % 3 * 128 + 60)); }
panel_y() { echo $((client_top + 8 + $1 / 3 * 128 + 55)); }
# Clicks panel k's picture, with a modifier key held when one is given.
click_panel() {
  xdotool mousemove --window "$window" "$(panel_x "$1")" "$(panel_y "$1")"
  sleep 0.2
  if [ $# -gt 1 ]; then
    xdotool keydown "$2" click 1 keyup "$2"
  else
    xdotool click 1
  fi
  sleep 0.3
}
key() { xdotool key "$@"; sleep 0.3; }
xdotool windowfocus --sync "$window"

# The selected files as Ctrl+C puts them on the clipboard, as text: their
# names, one a line.
selected() {
  key ctrl+c
  xclip -o -selection clipboard 2>/dev/null | sed "s|^$folder/||"
}
expect_selected() {
  local what="$1" got
  shift
  got="$(selected | tr '\n' ',')"
  check "$what selects $* ($got)" test "$got" = "$(printf '%s,' "$@" | sed 's/,$//')"
}

# 1. Selection by clicks and keys.
click_panel 1
expect_selected "a click on b" b.png
click_panel 3 ctrl
expect_selected "Ctrl+click on d" b.png d.png
click_panel 5 shift
expect_selected "Shift+click on f" d.png e.png f.png
click_panel 4 ctrl
expect_selected "Ctrl+click on the selected e" d.png f.png
key Home
expect_selected "Home" "a b.png"
key shift+Right shift+Down
expect_selected "Shift+Right, Shift+Down" "a b.png" b.png c.png d.png e.png
key End
expect_selected "End" g.png
key Left Up
expect_selected "Left, Up" c.png
key ctrl+a
expect_selected "Ctrl+A" "a b.png" b.png c.png d.png e.png f.png g.png
import -window root "$shots/hand-off-selected.png"

# 2. The clipboard's three formats, read through the X server.
click_panel 0
click_panel 2 ctrl
key ctrl+c
uri="file://$folder"
xclip -o -selection clipboard -t text/uri-list >"$work/uri-list" 2>/dev/null
printf '%s\r\n' "$uri/a%20b.png" "$uri/c.png" >"$work/uri-list.expected"
check "text/uri-list holds the files' URIs" cmp -s "$work/uri-list" "$work/uri-list.expected"
xclip -o -selection clipboard -t x-special/gnome-copied-files >"$work/gnome" 2>/dev/null
printf 'copy\n%s\n%s' "$uri/a%20b.png" "$uri/c.png" >"$work/gnome.expected"
check "x-special/gnome-copied-files holds copy and the URIs" cmp -s "$work/gnome" "$work/gnome.expected"
xclip -o -selection clipboard -t UTF8_STRING >"$work/text" 2>/dev/null
printf '%s\n%s' "$folder/a b.png" "$folder/c.png" >"$work/text.expected"
check "the text is the files' paths" cmp -s "$work/text" "$work/text.expected"

# 3. Return hands the selected images to the opener, one each.
key Return
all_opened() { [ "$(sort "$work/opened" 2>/dev/null | tr '\n' ' ')" = "$uri/a%20b.png $uri/c.png " ]; }
check "Return opens both selected images ($(tr '\n' ' ' <"$work/opened" 2>/dev/null))" wait_for all_opened

# 4. A drag of the selection out of the window, into another program's:
# copied by default, moved with Shift held outside the window.
# drag_out PANEL [KEY]: drags from the panel's picture to the drop target,
# holding the key once the pointer has left the window; what was dropped
# goes to $work/dropped.
drag_out() {
  rm -f "$work/dropped"
  "$drop_target" "$work/dropped" >"$work/drop.out" 2>&1 &
  drop_pid=$!
  target="$(timeout 30 xdotool search --sync --onlyvisible --name '^drop target$' | head -1)"
  check "the drop target's window appears" test -n "$target"
  xdotool mousemove --window "$window" "$(panel_x "$1")" "$(panel_y "$1")" mousedown 1
  sleep 0.3
  for step in 10 20 40; do
    xdotool mousemove --window "$window" "$(($(panel_x "$1") + step))" "$(panel_y "$1")"
    sleep 0.2
  done
  xdotool mousemove 700 250
  sleep 0.3
  [ $# -gt 1 ] && xdotool keydown "$2"
  for x in 760 800 810; do
    xdotool mousemove "$x" 250
    sleep 0.3
  done
  import -window root "$shots/hand-off-drag.png"
  xdotool mouseup 1
  [ $# -gt 1 ] && xdotool keyup "$2"
  wait_for dropped
  kill "$drop_pid" 2>/dev/null
  wait "$drop_pid" 2>/dev/null
}
dropped() { [ -s "$work/dropped" ]; }
click_panel 4
click_panel 5 ctrl
drag_out 4
printf 'copy\n%s\r\n%s\r\n' "$uri/e.png" "$uri/f.png" >"$work/dropped.expected"
check "the other window receives both files, to copy ($(tr '\r\n' '  ' <"$work/dropped" 2>/dev/null))" \
  cmp -s "$work/dropped" "$work/dropped.expected"
xdotool windowfocus --sync "$window"
drag_out 5 shift
printf 'move\n%s\r\n%s\r\n' "$uri/e.png" "$uri/f.png" >"$work/dropped.expected"
check "with Shift, the other window is asked to move them ($(tr '\r\n' '  ' <"$work/dropped" 2>/dev/null))" \
  cmp -s "$work/dropped" "$work/dropped.expected"
check "the images stay in the folder: moving is the receiver's part" test -f "$folder/e.png" -a -f "$folder/f.png"
xdotool windowfocus --sync "$window"

# 5. Delete asks once and moves the two selected images to the trash.
trash="$XDG_DATA_HOME/Trash"
click_panel 1
click_panel 3 ctrl
key Delete
box="$(timeout 30 xdotool search --sync --onlyvisible --name '^thumbview$' | head -1)"
check "Delete asks first" test -n "$box"
sleep 0.5
import -window root "$shots/hand-off-trash-question.png"
# Yes is the default button.
xdotool windowfocus --sync "$box" key Return
trashed() { [ "$(ls -A "$trash/files" 2>/dev/null | tr '\n' ' ')" = "b.png d.png " ]; }
check "both images are in the trash" wait_for trashed
check "each has its information file" \
  test "$(ls -A "$trash/info" 2>/dev/null | tr '\n' ' ')" = "b.png.trashinfo d.png.trashinfo "
for name in b.png d.png; do
  check "$name's information file names where it was" \
    python3 -c '
import re, sys
text = open(sys.argv[1]).read()
sys.exit(not re.fullmatch(r"\[Trash Info\]\nPath=%s\nDeletionDate=\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\n" % re.escape(sys.argv[2]), text))
' "$trash/info/$name.trashinfo" "$folder/$name"
done
check "nothing else left the folder" \
  test "$(cd "$folder" && ls -A | tr '\n' ' ')" = "a b.png c.png cache.dat e.png f.png g.png "
five_cached() { [ "$(cached_names "$folder/cache.dat")" = "a b.png c.png e.png f.png g.png" ]; }
check "their records left cache.dat" wait_for five_cached
xdotool windowfocus --sync "$window"
click_panel 1
expect_selected "the grid closed up: the second place" c.png
import -window root "$shots/hand-off-after-trash.png"

python3 "$here/close_window.py" "$window"
for _ in $(seq 1 300); do kill -0 "$viewer_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$viewer_pid" 2>/dev/null; then
  kill "$viewer_pid"
  fail "the viewer ends when closed"
fi
wait "$viewer_pid"
status=$?
check "the viewer ends with status 0 ($status)" test "$status" -eq 0
if grep -q -E 'ERROR: (Address|Leak|UndefinedBehavior)Sanitizer|runtime error:' "$work/viewer.out"; then
  fail "the run is clean"
  cat "$work/viewer.out"
else
  echo "ok: the run is clean"
fi

echo "screenshots: $shots/hand-off-selected.png $shots/hand-off-drag.png $shots/hand-off-trash-question.png" \
  "$shots/hand-off-after-trash.png"
[ "$failures" -eq 0 ]
