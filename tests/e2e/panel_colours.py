#!/usr/bin/env python3
"""Checks that each panel of the grid in a screenshot shows its picture's
colour at the middle of its picture area.
Usage: panel_colours.py SCREENSHOT CLIENT-HEIGHT SCROLLED RRGGBB...
The colours are those of the panels in grid order (three to a row, as
grid_check.py lays them out, the client area scrolled down by SCROLLED
pixels); panels whose middle is out of view are skipped. Ends with
status 1 when a panel's colour is off by more than a lossy codec's error."""
import sys

from grid_check import COLUMNS, GAP, SIZE, load

TOLERANCE = 40


def main():
    path, client_height, scrolled = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    colours = sys.argv[4:]
    width, height, pixels = load(path)
    top = height - client_height
    failures = 0
    for i, colour in enumerate(colours):
        # The middle of the picture area, 100 x 90 from (10, 10).
        x = GAP + (i % COLUMNS) * (SIZE + GAP) + 60
        y = GAP + (i // COLUMNS) * (SIZE + GAP) + 55 - scrolled
        if not 0 <= y < client_height:
            continue
        at = 3 * ((top + y) * width + x)
        seen = tuple(pixels[at:at + 3])
        wanted = tuple(int(colour[k:k + 2], 16) for k in (0, 2, 4))
        ok = max(abs(p - q) for p, q in zip(seen, wanted)) <= TOLERANCE
        print(("ok: " if ok else "FAIL: ") + f"panel {i} shows {seen}, its picture is {wanted}")
        failures += not ok
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
