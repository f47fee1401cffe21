#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/EmfObjects.h"

class QPainter;
class QTransform;

// One string of a text record, in logical units.
struct TEmfTextRun {
    std::u16string Text;
    // Advance of each character; empty to use the font's own advances.
    std::vector<double> Dx;
    double X = 0;  // reference point, placed by Align
    double Y = 0;
    uint32_t Align = 0;  // TA_ flags
    TEmfFont Font;
    uint32_t TextColor = 0;
    uint32_t BkColor = 0xFFFFFF;
    bool OpaqueBackground = false;  // fill the text's cells with BkColor
    // Advanced graphics mode: glyphs turn and shear with the mapping; in the
    // compatible mode only the reference point and the size follow it.
    bool FollowsWorld = true;
};

// Draws the run through toTarget (logical units to the painter's pixels).
// Characters stay upright when the mapping mirrors an axis, as on a screen.
// Returns the run's advance in logical units.
double DrawEmfText(QPainter& painter, const QTransform& toTarget, const TEmfTextRun& run);

// The installed family that draws a face name (ResolveFontFamily): the usual
// Windows faces become their metric-compatible Liberation faces.
std::string EmfFontFamily(const std::u16string& faceName);
