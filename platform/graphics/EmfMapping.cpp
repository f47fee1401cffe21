/*
 * Composes affine transforms and keeps the page mapping of a device context: map mode, window and
 * viewport origins and extents, and the world transform. SetMapMode resets the extents, through
 * SetMetricExtents, to a ratio that turns one logical unit into the right number of
 * reference-device pixels. The extent setters only take effect in the isotropic and anisotropic
 * modes, so extents must be set after the map mode. Page turns extents and origins into a scale
 * and offset, and the header's LogicalToDevice applies the world transform before it.
 */
#include "graphics/EmfMapping.h"

#include <algorithm>
#include <cmath>

// Row-vector order: a point is mapped by this transform first, then by n. Example: this is a shift
// with Dx = 5 and n scales with M11 = 2, giving M11 = 2 and Dx = 5 * 2 = 10, so x = 1 maps to 1 *
// 2 + 10 = 12, the same as (1 + 5) * 2.
TEmfXForm TEmfXForm::Then(const TEmfXForm& n) const
{
    TEmfXForm r;
    r.M11 = M11 * n.M11 + M12 * n.M21;
    r.M12 = M11 * n.M12 + M12 * n.M22;
    r.M21 = M21 * n.M11 + M22 * n.M21;
    r.M22 = M21 * n.M12 + M22 * n.M22;
    r.Dx = Dx * n.M11 + Dy * n.M21 + n.Dx;
    r.Dy = Dx * n.M12 + Dy * n.M22 + n.Dy;
    return r;
}

void TEmfXForm::Map(double x, double y, double& mx, double& my) const
{
    mx = x * M11 + y * M21 + Dx;
    my = x * M12 + y * M22 + Dy;
}

TEmfMapping::TEmfMapping(double pixelsPerMmX, double pixelsPerMmY)
    : FPixelsPerMmX(pixelsPerMmX), FPixelsPerMmY(pixelsPerMmY)
{
}

void TEmfMapping::SetMetricExtents(double mmPerUnit)
{
    // Large round extents keep the ratio exact enough; y grows upwards.
    FWindowExtX = 100000;
    FWindowExtY = 100000;
    FViewportExtX = 100000 * mmPerUnit * FPixelsPerMmX;
    FViewportExtY = -100000 * mmPerUnit * FPixelsPerMmY;
}

void TEmfMapping::SetMapMode(uint32_t mode)
{
    switch (mode) {
    // MM_TEXT makes one logical unit one device pixel, with y growing downwards.
    case MM_TEXT: FWindowExtX = FWindowExtY = FViewportExtX = FViewportExtY = 1; break;
    case MM_LOMETRIC: SetMetricExtents(0.1); break;
    case MM_HIMETRIC: SetMetricExtents(0.01); break;
    case MM_LOENGLISH: SetMetricExtents(0.254); break;
    case MM_HIENGLISH: SetMetricExtents(0.0254); break;
    case MM_TWIPS: SetMetricExtents(25.4 / 1440); break;
    case MM_ISOTROPIC:
        // Starts from the extents of MM_LOMETRIC, as the system does.
        SetMetricExtents(0.1);
        break;
    case MM_ANISOTROPIC: break;  // keeps the extents of the mode before
    // An unknown mode returns before FMapMode is set, so the mode and the extents stay as they
    // were.
    default: return;
    }
    FMapMode = mode;
}

void TEmfMapping::SetWindowExt(double cx, double cy)
{
    // In the fixed modes the extents chosen by SetMapMode are kept. A zero window extent would
    // make Page divide by zero, and a zero viewport extent would collapse every drawing onto one
    // line.
    if (ExtentsFixed() || cx == 0 || cy == 0) return;
    FWindowExtX = cx;
    FWindowExtY = cy;
}

void TEmfMapping::SetViewportExt(double cx, double cy)
{
    if (ExtentsFixed() || cx == 0 || cy == 0) return;
    FViewportExtX = cx;
    FViewportExtY = cy;
}

void TEmfMapping::ScaleWindowExt(int32_t xNum, int32_t xDenom, int32_t yNum, int32_t yDenom)
{
    if (xDenom == 0 || yDenom == 0) return;
    // The extents are doubles, so the integer factors are applied without rounding. Example: an
    // extent of 1000 with 1/2 becomes 500. The result still passes SetWindowExt, which refuses it
    // in the fixed modes or when it is zero.
    SetWindowExt(FWindowExtX * xNum / xDenom, FWindowExtY * yNum / yDenom);
}

void TEmfMapping::ScaleViewportExt(int32_t xNum, int32_t xDenom, int32_t yNum, int32_t yDenom)
{
    if (xDenom == 0 || yDenom == 0) return;
    SetViewportExt(FViewportExtX * xNum / xDenom, FViewportExtY * yNum / yDenom);
}

void TEmfMapping::ModifyWorld(const TEmfXForm& xform, uint32_t mode)
{
    switch (mode) {
    case MWT_IDENTITY: FWorld = TEmfXForm(); break;
    // Left multiplication applies the new transform before the existing world transform, and right
    // multiplication applies it after.
    case MWT_LEFTMULTIPLY: FWorld = xform.Then(FWorld); break;
    case MWT_RIGHTMULTIPLY: FWorld = FWorld.Then(xform); break;
    case MWT_SET: FWorld = xform; break;
    default: break;
    }
}

TEmfXForm TEmfMapping::Page() const
{
    // Each axis scales by viewport extent over window extent.
    double sx = FViewportExtX / FWindowExtX;
    double sy = FViewportExtY / FWindowExtY;
    if (FMapMode == MM_ISOTROPIC) {
        // Both axes take the smaller scale, each keeping its sign.
        double s = std::min(std::fabs(sx), std::fabs(sy));
        sx = std::copysign(s, sx);
        sy = std::copysign(s, sy);
    }
    TEmfXForm page;
    page.M11 = sx;
    page.M22 = sy;
    // The offset places the window origin on the viewport origin: FWindowOrgX * sx + Dx equals
    // FViewportOrgX.
    page.Dx = FViewportOrgX - FWindowOrgX * sx;
    page.Dy = FViewportOrgY - FWindowOrgY * sy;
    return page;
}
