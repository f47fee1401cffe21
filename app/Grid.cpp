/*
 * Works out where each grid place lies and draws a record's thumbnails into a panel, reporting
 * which of them came out whole.
 */
#include "app/Grid.h"

#include <algorithm>

#include "catalogue/ThumbCache.h"
#include "controls/ThumbPanelEx.h"
#include "graphics/Graphic.h"

namespace {

int Pitch() { return ThumbSize + GridGap; }

}  // namespace

// With 3 columns, place 4 is column 1, row 1: left and top are both GridGap plus one Pitch.
int PlaceLeft(int place) { return GridGap + place % GridColumns * Pitch(); }

int PlaceTop(int place) { return GridGap + place / GridColumns * Pitch(); }

// Clamping at 0 puts the top gap in row 0, and a position in the gap below a row counts as that
// row.
int RowAt(int y) { return std::max(0, y - GridGap) / Pitch(); }

namespace {

// False when the thumbnail drawn is damaged.
bool Draw(TThumbPanelEx* panel, TInfoList* record, bool justMade, TJPEGImage* forScreen)
{
    try {
        if (justMade) {
            panel->DrawBuiltGraphic(record, forScreen);
            return true;
        }
        panel->DrawCacheGraphic(record, forScreen);
    } catch (const EInvalidGraphic&) {
        return false;
    }
    // A just-made thumbnail counts as whole unchecked. A stored one is checked for being cut
    // short: the screen one when it was given, else the record's own.
    return forScreen != nullptr ? ThumbnailWhole(forScreen) : ThumbnailWhole(record);
}

}  // namespace

TDrawnRecord DrawRecord(TThumbPanelEx* panel, TInfoList* record, bool justMade, TJPEGImage* forScreen)
{
    TDrawnRecord drawn;
    if (forScreen != nullptr) {
        drawn.ForScreenWhole = Draw(panel, record, justMade, forScreen);
        // A whole screen thumbnail leaves Whole at true without drawing or checking the record's
        // own.
        if (drawn.ForScreenWhole) return drawn;
    }
    drawn.Whole = Draw(panel, record, justMade, nullptr);
    return drawn;
}
