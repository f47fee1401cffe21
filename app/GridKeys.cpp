/*
 * Maps a navigation key to the grid place it moves to, kept within the grid.
 */
#include "app/GridKeys.h"

#include <algorithm>

#include "app/Grid.h"

int KeyTarget(WORD key, int current, int count, int pageRows)
{
    const int last = count - 1;
    const int page = std::max(pageRows, 1) * GridColumns;
    int target;
    switch (key) {
    case VK_LEFT: target = current - 1; break;
    case VK_RIGHT: target = current + 1; break;
    case VK_UP: target = current >= GridColumns ? current - GridColumns : current; break;
    // Down moves only from a row above the last one. With 7 places and current 5, 8 is clamped to
    // 6.
    case VK_DOWN: target = current / GridColumns < last / GridColumns ? current + GridColumns : current; break;
    case VK_HOME: target = 0; break;
    case VK_END: target = last; break;
    case VK_PRIOR: target = current - page; break;
    case VK_NEXT: target = current + page; break;
    default: return -1;
    }
    // With count 0, last is -1 and the range is 0 to 0, so every key gives 0.
    return std::clamp(target, 0, std::max(last, 0));
}
