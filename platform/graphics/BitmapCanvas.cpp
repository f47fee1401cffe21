#include "graphics/Bitmap.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <memory>
#include <vector>

#include "graphics/Canvas.h"
#include "graphics/PixelCodec.h"
#include "graphics/PixelFormats.h"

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

TBitmapCanvas::TBitmapCanvas(TBitmap* bitmap) : FBitmap(bitmap) {}

TBitmapCanvas::~TBitmapCanvas() { ReleaseHandle(); }

void TBitmapCanvas::ReleaseHandle()
{
    if (!FPainter) return;
    SetHandle(nullptr);
    FPainter.reset();
    FImage.reset();
}

void TBitmapCanvas::CreateHandle()
{
    if (FBitmap->Empty()) {
        // Nothing to draw on: a painter that every operation misses.
        FImage = std::make_unique<QImage>(1, 1, QImage::Format_RGB32);
        FPainter = std::make_unique<QPainter>(FImage.get());
        FPainter->setClipRect(QRect());
        SetHandle(FPainter.get());
        return;
    }
    const TPixelFormat format = FBitmap->PixelFormat();
    if (format != pf24bit && format != pf32bit && format != pfDevice) FBitmap->SetPixelFormat(pf24bit);
    FImage = std::make_unique<QImage>(static_cast<uchar*>(FBitmap->ScanLine(0)), FBitmap->Width(), FBitmap->Height(),
                                      FBitmap->Stride(),
                                      FBitmap->PixelFormat() == pf24bit ? QImage::Format_BGR888 : QImage::Format_RGB32);
    FPainter = std::make_unique<QPainter>(FImage.get());
    SetHandle(FPainter.get());
}

TColor TBitmapCanvas::GetPixel(int x, int y) { return FBitmap->PixelColor(x, y); }

void TBitmapCanvas::Changed()
{
    TCanvas::Changed();
    FBitmap->Changed(FBitmap);
}

TCanvas* TBitmap::Canvas()
{
    if (!FCanvas) FCanvas = new TBitmapCanvas(this);
    return FCanvas;
}

void TBitmap::ReleaseCanvasHandle()
{
    // Canvas() makes the only canvas a bitmap has.
    if (FCanvas) static_cast<TBitmapCanvas*>(FCanvas)->ReleaseHandle();
}

// For each of `count` target positions from `first` on, the source position
// the nearest-pixel rule picks.
static std::vector<int> PickPositions(int source, int target, int first, int count)
{
    std::vector<int> positions(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) positions[i] = NearestSourcePixel(first + i, source, target);
    return positions;
}

void TBitmap::Draw(TCanvas* canvas, const TRect& rect)
{
    if (GetEmpty() || rect.IsEmpty()) return;
    QPainter* painter = canvas->Handle();
    if (FPixelRatio != 1) {
        DrawAtPixelRatio(painter, rect);
        return;
    }
    // Only the part of rect the canvas can show is picked.
    const TRect clip = canvas->ClipRect();
    const QRect target(rect.Left, rect.Top, rect.Width(), rect.Height());
    const QRect visible = target & QRect(clip.Left, clip.Top, clip.Width(), clip.Height());
    if (visible.isEmpty()) return;
    // At its own size a 24-bit bitmap's pixels are those picked.
    if (FPixelFormat == pf24bit && target.size() == QSize(FWidth, FHeight)) {
        const QImage whole(FBits.get(), FWidth, FHeight, Stride(), QImage::Format_BGR888);
        painter->drawImage(visible.topLeft(), whole, visible.translated(-target.topLeft()));
        return;
    }

    const std::vector<int> columns =
        PickPositions(FWidth, target.width(), visible.left() - target.left(), visible.width());
    const std::vector<int> rows =
        PickPositions(FHeight, target.height(), visible.top() - target.top(), visible.height());
    painter->drawImage(visible.topLeft(), Picked(columns, rows));
}

QImage TBitmap::Picked(const std::vector<int>& columns, const std::vector<int>& rows) const
{
    QImage picked(static_cast<int>(columns.size()), static_cast<int>(rows.size()), QImage::Format_RGB32);
    const TPixelCodec codec(FPixelFormat, FPalette);
    const size_t stride = static_cast<size_t>(Stride());
    for (int y = 0; y < picked.height(); ++y) {
        const uint8_t* source = FBits.get() + rows[y] * stride;
        auto* line = reinterpret_cast<QRgb*>(picked.scanLine(y));
        for (int x = 0; x < picked.width(); ++x) {
            const TColor c = codec.Read(source, columns[x]);
            line[x] = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
        }
    }
    return picked;
}

// The painter's clip takes what lies outside. A 24-bit bitmap of exactly
// the pixels that rect covers, as a panel's picture is, is drawn as it is.
void TBitmap::DrawAtPixelRatio(QPainter* painter, const TRect& rect)
{
    const int width = static_cast<int>(std::lround(rect.Width() * FPixelRatio));
    const int height = static_cast<int>(std::lround(rect.Height() * FPixelRatio));
    QImage image = width == FWidth && height == FHeight && FPixelFormat == pf24bit
                       ? QImage(FBits.get(), FWidth, FHeight, Stride(), QImage::Format_BGR888)
                       : Picked(PickPositions(FWidth, width, 0, width), PickPositions(FHeight, height, 0, height));
    image.setDevicePixelRatio(FPixelRatio);
    painter->drawImage(QPointF(rect.Left, rect.Top), image);
}
