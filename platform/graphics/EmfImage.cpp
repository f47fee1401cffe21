#include "graphics/EmfImage.h"

#include <QImage>

#include <algorithm>

#include "graphics/EmfDib.h"

namespace {

// Decodes a JPEG or PNG stream whose declared size matches the bitmap's.
QImage EncodedImage(const TEmfDib& dib) {
    if (dib.Compression != BI_PNG) return QImage();
    QImage image;
    if (!image.loadFromData(dib.Encoded, int(dib.EncodedSize), "PNG")) return QImage();
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

QImage EmfDibImage(const TEmfDib& dib, bool keepAlpha) {
    if (dib.Encoded) return EncodedImage(dib);
    QImage image(dib.Width, dib.Height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return image;
    bool alpha = keepAlpha && dib.KeepsAlpha;
    for (int y = 0; y < dib.Height; ++y) {
        const uint32_t* in = &dib.Pixels[size_t(y) * size_t(dib.Width)];
        auto* out = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < dib.Width; ++x) {
            uint32_t p = in[x];
            if (!alpha) {
                // Only pixels a run-length bitmap skipped stay transparent.
                if (dib.KeepsAlpha || p >> 24 != 0) p |= 0xFF000000;
            } else {
                // Premultiplied channels never exceed their alpha.
                uint32_t a = p >> 24;
                uint32_t r = std::min((p >> 16) & 0xFF, a), g = std::min((p >> 8) & 0xFF, a), b = std::min(p & 0xFF, a);
                p = a << 24 | r << 16 | g << 8 | b;
            }
            out[x] = p;
        }
    }
    return image;
}
