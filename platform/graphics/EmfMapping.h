#pragma once

#include <cstdint>

#include "graphics/EmfRecords.h"

// An affine transform as the metafile stores it: x' = x*M11 + y*M21 + Dx,
// y' = x*M12 + y*M22 + Dy.
struct TEmfXForm {
    double M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;

    // This transform followed by next.
    TEmfXForm Then(const TEmfXForm& next) const;
    void Map(double x, double y, double& mx, double& my) const;
    double Determinant() const { return M11 * M22 - M12 * M21; }
};

// The page mapping of a device context: map mode, window and viewport, and
// the world transform; together they take logical units to the pixels of the
// metafile's reference device.
class TEmfMapping {
public:
    // Pixels per millimetre of the reference device.
    TEmfMapping(double pixelsPerMmX, double pixelsPerMmY);

    uint32_t MapMode() const { return FMapMode; }
    void SetMapMode(uint32_t mode);
    void SetWindowOrg(double x, double y)
    {
        FWindowOrgX = x;
        FWindowOrgY = y;
    }
    void SetViewportOrg(double x, double y)
    {
        FViewportOrgX = x;
        FViewportOrgY = y;
    }
    // Extents count only in the isotropic and anisotropic modes; 0 is refused.
    void SetWindowExt(double cx, double cy);
    void SetViewportExt(double cx, double cy);
    void ScaleWindowExt(int32_t xNum, int32_t xDenom, int32_t yNum, int32_t yDenom);
    void ScaleViewportExt(int32_t xNum, int32_t xDenom, int32_t yNum, int32_t yDenom);

    const TEmfXForm& World() const { return FWorld; }
    void SetWorld(const TEmfXForm& world) { FWorld = world; }
    // MWT_IDENTITY, MWT_LEFTMULTIPLY, MWT_RIGHTMULTIPLY or MWT_SET.
    void ModifyWorld(const TEmfXForm& xform, uint32_t mode);

    // Page space (after the world transform) to device pixels.
    TEmfXForm Page() const;
    // Logical units to device pixels.
    TEmfXForm LogicalToDevice() const { return FWorld.Then(Page()); }

private:
    bool ExtentsFixed() const { return FMapMode != MM_ISOTROPIC && FMapMode != MM_ANISOTROPIC; }
    void SetMetricExtents(double mmPerUnit);

    double FPixelsPerMmX, FPixelsPerMmY;
    uint32_t FMapMode = MM_TEXT;
    double FWindowOrgX = 0, FWindowOrgY = 0, FWindowExtX = 1, FWindowExtY = 1;
    double FViewportOrgX = 0, FViewportOrgY = 0, FViewportExtX = 1, FViewportExtY = 1;
    TEmfXForm FWorld;
};
