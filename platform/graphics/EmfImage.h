#pragma once

class QImage;
struct TEmfDib;

// Whether a bitmap's alpha byte is used or every pixel is drawn opaque.
enum class TDibAlpha { Drop, Keep };

// The bitmap as an image to draw. Opaque unless alpha is Keep and the bitmap
// has an alpha byte, or it is a run-length bitmap with skipped pixels.
// Embedded JPEG streams are decoded by TJPEGImage, PNG streams by Qt; a null
// image when they cannot be read or are beyond the size limits.
QImage EmfDibImage(const TEmfDib& dib, TDibAlpha alpha);
