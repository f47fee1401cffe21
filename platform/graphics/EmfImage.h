#pragma once

class QImage;
struct TEmfDib;

// The bitmap as an image to draw. Opaque unless keepAlpha and the bitmap has
// an alpha byte, or it is a run-length bitmap with skipped pixels. Embedded
// JPEG streams are decoded by TJPEGImage, PNG streams by Qt; a null image when
// they cannot be read or are beyond the size limits.
QImage EmfDibImage(const TEmfDib& dib, bool keepAlpha);
