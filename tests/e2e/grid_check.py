#!/usr/bin/env python3
"""Checks the thumbnail grid in a screenshot of the viewer's window.
Usage: grid_check.py SCREENSHOT PANELS CLIENT-HEIGHT [SCROLLED]
The client area is the bottom CLIENT-HEIGHT rows of the window (the menu bar
is above it), scrolled down by SCROLLED pixels (default 0). Panels of 120 x 120 stand three to a row, 8 pixels apart and
from the corner; each one that shows whole down to its caption must have its
white caption strip with dark text in place and a picture (pixels neither
white nor the window's background) inside its picture area. Ends with
status 1 on a failed check, and with status 2 when a panel in view is not
placed yet (its whole area shows the background), so the caller can wait for
the load instead of judging a grid that is still growing."""
import subprocess
import sys

SIZE, GAP, COLUMNS = 120, 8, 3


def load(path):
    ppm = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True,
                         capture_output=True).stdout
    fields, at = [], 0
    while len(fields) < 4:  # magic, width, height, maximum
        while ppm[at:at + 1].isspace():
            at += 1
        end = at
        while not ppm[end:end + 1].isspace():
            end += 1
        fields.append(ppm[at:end])
        at = end
    width, height = int(fields[1]), int(fields[2])
    return width, height, ppm[at + 1:]


def main():
    path, panels, client_height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    scrolled = int(sys.argv[4]) if len(sys.argv) > 4 else 0
    width, height, pixels = load(path)
    top = height - client_height

    def pixel(x, y):
        at = 3 * ((top + y) * width + x)
        return tuple(pixels[at:at + 3])

    def near(a, b, tolerance=8):
        return max(abs(p - q) for p, q in zip(a, b)) <= tolerance

    white = (255, 255, 255)
    background = pixel(2, client_height - 2) if scrolled else pixel(2, 2)
    failures = []

    def check(what, ok):
        print(("ok: " if ok else "FAIL: ") + what)
        if not ok:
            failures.append(what)

    check(f"the background {background} is not white", not near(background, white))
    for i in range(panels):
        x = GAP + (i % COLUMNS) * (SIZE + GAP)
        y = GAP + (i // COLUMNS) * (SIZE + GAP) - scrolled
        if y < 0 or y + 116 > client_height:
            continue
        where = f"panel {i} at ({x}, {y + scrolled})"
        if all(near(pixel(px, py), background) for py in range(y, y + 116, 4) for px in range(x, x + SIZE, 4)):
            print(f"pending: {where} is not placed yet")
            sys.exit(2)
        # The caption is a white strip from 10 to 109 across and 102 to 115
        # down the panel; the panel itself shows the window behind it.
        strip = (near(pixel(x + 10, y + 102), white) and near(pixel(x + 109, y + 102), white)
                 and near(pixel(x + 109, y + 115), white)
                 and near(pixel(x + 9, y + 102), background) and near(pixel(x + 110, y + 102), background)
                 and near(pixel(x + 109, y + 101), background)
                 and (y + 116 == client_height or near(pixel(x + 109, y + 116), background)))
        check(f"{where} has its caption strip in place", strip)
        caption = sum(1 for py in range(y + 102, y + 116) for px in range(x + 10, x + 110)
                      if sum(pixel(px, py)) < 3 * 110)
        check(f"{where} has a caption ({caption} dark pixels)", caption >= 5)
        # The picture: the coloured pixels of the panel, all inside its
        # picture area of 100 x 90 from (10, 10).
        coloured = [(px, py) for py in range(y, y + 102) for px in range(x, x + SIZE)
                    if not near(pixel(px, py), white, 40) and not near(pixel(px, py), background, 40)]
        inside = all(x + 10 <= px < x + 110 and y + 10 <= py < y + 100 for px, py in coloured)
        check(f"{where} shows a picture ({len(coloured)} coloured pixels) inside its area",
              len(coloured) >= 200 and inside)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
