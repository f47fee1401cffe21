/*
 * Works out the size a picture is drawn at within an area, and how far the JPEG decoder may shrink
 * it.
 */
#include "controls/Fitting.h"

#include <limits>

#include "base/Exceptions.h"

namespace {

double Ratio(int dividend, int divisor)
{
    // Throws instead of letting a zero side yield an infinite or NaN ratio.
    if (divisor == 0) throw EZeroDivide("Division by zero.");
    return static_cast<double>(dividend) / divisor;
}

// The fitted length is taken from a product in extended precision, then
// truncated: 90 x (200 / 300) gives 59 where plain doubles would round the
// product up to 60 first.
static_assert(std::numeric_limits<long double>::digits >= 64,
              "fitted sizes need a long double with at least a 64-bit significand");
int ScaledLength(int available, double ratio)
{
    return static_cast<int>(static_cast<long double>(available) * static_cast<long double>(ratio));
}

}  // namespace

TFittedSize FitPicture(int availWidth, int availHeight, int pictureWidth, int pictureHeight)
{
    TFittedSize fit;
    // The test is strict, so a picture as wide as the area goes on to be fitted. For example,
    // 100x400 in 90x90 takes the else branch with ratio 0.25, giving Height 90 and Width 22 (22.5
    // truncated), and it counts as Shrunk.
    if (pictureWidth < availWidth && pictureHeight < availHeight) {
        fit.Width = pictureWidth;
        fit.Height = pictureHeight;
        return fit;
    }
    double ratio;
    // A square picture takes the else branch with ratio 1, so it is Fitted but not Shrunk.
    if (pictureWidth > pictureHeight) {
        ratio = Ratio(pictureHeight, pictureWidth);
        fit.Width = availWidth;
        fit.Height = ScaledLength(availHeight, ratio);
    } else {
        ratio = Ratio(pictureWidth, pictureHeight);
        fit.Height = availHeight;
        fit.Width = ScaledLength(availWidth, ratio);
    }
    fit.Fitted = true;
    // Shrunk depends only on the picture's shape, not on how much the picture is scaled.
    fit.Shrunk = ratio <= 0.81;
    return fit;
}

TJPEGScale DecodingScale(bool shrunk, TScaleQuality quality)
{
    if (!shrunk) return jsFullSize;
    switch (quality) {
    case sqFine: return jsHalf;
    case sqNormal: return jsQuarter;
    case sqWorse: return jsEighth;
    case sqBest: break;
    }
    // sqBest, and any value not listed, decode at full size.
    return jsFullSize;
}
