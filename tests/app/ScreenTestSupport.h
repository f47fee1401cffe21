#pragma once

// The window on a screen of more pixels than points: a user's cache of its
// own for the screen catalogue, and the panels' pictures as the screen
// shows them.

#include <cstdint>
#include <cstring>
#include <random>

#include "WindowTestSupport.h"
#include "tests/support/AreaReduction.h"
#include "tests/support/EnvironmentVariable.h"
#include "widgets/ExtCtrls.h"
#include "widgets/Grab.h"

// Black and white squares of 20 pixels in a random order: detail that a
// panel of 100 points shows at 2.5 screen pixels a square at 200 %.
inline void FillWithSquares(TBitmap& bitmap, int width, int height)
{
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(width, height);
    std::mt19937 random(7);
    for (int top = 0; top < height; top += 20)
        for (int left = 0; left < width; left += 20) {
            const uint8_t value = random() % 2 ? 255 : 0;
            for (int y = top; y < std::min(height, top + 20); ++y)
                std::memset(static_cast<uint8_t*>(bitmap.ScanLine(y)) + 3 * left, value,
                            3 * std::min(20, width - left));
        }
}

// The panel's picture as the screen shows it, one pixel per screen pixel.
inline void GrabPicture(TThumbPanelEx* panel, TBitmap& picture)
{
    TBitmap grabbed;
    GrabControl(panel->image, &grabbed);
    grabbed.SetPixelFormat(pf24bit);
    picture.Assign(&grabbed);
}

// How far the panel's picture on the screen is from the photo reduced by
// area to its pixels; `width` takes how many pixels wide it is.
inline double DistanceFromPhoto(TThumbPanelEx* panel, const TBitmap& photo, int* width = nullptr)
{
    TBitmap shown, reference;
    GrabPicture(panel, shown);
    if (width != nullptr) *width = shown.Width();
    ReduceByArea(photo, reference, shown.Width(), shown.Height());
    return MeanAbsoluteDifference(shown, reference);
}

// The window with a user's cache folder of its own.
class ScreenWindowTest : public MainWindowTest {
protected:
    TempFolder UserCache;
    TEnvironmentVariable CacheHome{"XDG_CACHE_HOME", UserCache.Path()};
};
