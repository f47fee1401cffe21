#include "app/Grid.h"

#include <algorithm>

#include "catalogue/ThumbCache.h"
#include "controls/ThumbPanelEx.h"
#include "graphics/Graphic.h"

namespace {

int Pitch() { return ThumbSize + GridGap; }

}  // namespace

int PlaceLeft(int place) { return GridGap + place % GridColumns * Pitch(); }

int PlaceTop(int place) { return GridGap + place / GridColumns * Pitch(); }

int RowAt(int y) { return std::max(0, y - GridGap) / Pitch(); }

bool DrawRecord(TThumbPanelEx* panel, TInfoList* record, bool justMade)
{
    try {
        if (justMade) {
            panel->DrawBuiltGraphic(record);
            return true;
        }
        panel->DrawCacheGraphic(record);
    } catch (const EInvalidGraphic&) {
        return false;
    }
    return ThumbnailWhole(record);
}
