/*
 * Turns a decoded bitmap into a premultiplied ARGB QImage. Embedded JPEG and PNG streams are
 * decoded through their own readers, and plain pixels are copied row by row, with their alpha
 * either kept or made opaque. A damaged embedded stream gives a null image instead of an
 * exception.
 */
#include "graphics/EmfImage.h"

#include <QImage>

#include <algorithm>

#include "base/Streams.h"
#include "graphics/Bitmap.h"
#include "graphics/EmfDib.h"
#include "graphics/Jpeg.h"

namespace {

QImage JpegImage(const TEmfDib& dib)
{
    TJPEGImage jpeg;
    // Only EInvalidGraphic is caught; the decoded bitmap is copied pixel by pixel into an opaque
    // RGB32 image.
    try {
        TMemoryStream stream;
        stream.WriteBuffer(dib.Encoded, dib.EncodedSize);
        stream.SetPosition(0);
        jpeg.LoadFromStream(&stream);
        TBitmap* bitmap = jpeg.Bitmap();
        QImage image(bitmap->Width(), bitmap->Height(), QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                TColor c = bitmap->PixelColor(x, y);
                line[x] = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
            }
        }
        return image;
    } catch (const EInvalidGraphic&) {
        return QImage();
    }
}

QImage PngImage(const TEmfDib& dib)
{
    QImage image;
    if (!image.loadFromData(dib.Encoded, int(dib.EncodedSize), "PNG")) return QImage();
    // Converted so that PNG results share the premultiplied format of the pixel path.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

QImage EmfDibImage(const TEmfDib& dib, TDibAlpha alpha)
{
    if (dib.Encoded) return dib.Compression == BI_JPEG ? JpegImage(dib) : PngImage(dib);
    QImage image(dib.Width, dib.Height, QImage::Format_ARGB32_Premultiplied);
    // Qt gives a null image for a zero size or a failed allocation; it is returned as it is.
    if (image.isNull()) return image;
    bool withAlpha = alpha == TDibAlpha::Keep && dib.KeepsAlpha;
    for (int y = 0; y < dib.Height; ++y) {
        const uint32_t* in = &dib.Pixels[size_t(y) * size_t(dib.Width)];
        auto* out = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < dib.Width; ++x) {
            uint32_t p = in[x];
            if (!withAlpha) {
                // Only pixels a run-length bitmap skipped stay transparent.
                if (dib.KeepsAlpha || p >> 24 != 0) p |= 0xFF000000;
            } else {
                // Premultiplied channels never exceed their alpha.
                uint32_t a = p >> 24;
                // Example: alpha 0x80 with red 0xFF stores red 0x80.
                uint32_t r = std::min((p >> 16) & 0xFF, a), g = std::min((p >> 8) & 0xFF, a), b = std::min(p & 0xFF, a);
                p = a << 24 | r << 16 | g << 8 | b;
            }
            out[x] = p;
        }
    }
    return image;
}
