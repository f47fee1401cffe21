#pragma once

#include "widgets/Keys.h"

// Where a key moves the current place of a grid of count places, laid
// GridColumns to a row with pageRows rows to a screen: Left and Right by
// one place, Up and Down by a row (to the last place when the row below is
// short), Home and End to the first and last place, Page Up and Page Down
// by a screen, all within the grid. -1 for a key that moves nothing.
int KeyTarget(WORD key, int current, int count, int pageRows);
