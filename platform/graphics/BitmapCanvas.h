#pragma once

#include <memory>

#include "graphics/Canvas.h"

class QImage;
class QPainter;
class TBitmap;

// The canvas of a TBitmap: a QPainter on a QImage that wraps the bitmap's
// own rows. The bitmap drops the painter (ReleaseHandle) before its memory
// moves or changes layout; the next drawing operation makes a new one.
class TBitmapCanvas : public TCanvas {
public:
    explicit TBitmapCanvas(TBitmap* bitmap);
    ~TBitmapCanvas() override;

    void ReleaseHandle();

protected:
    void CreateHandle() override;
    TColor GetPixel(int x, int y) override;
    void Changed() override;

private:
    TBitmap* FBitmap;
    std::unique_ptr<QImage> FImage;
    std::unique_ptr<QPainter> FPainter;
};
