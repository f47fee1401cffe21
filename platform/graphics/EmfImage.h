#pragma once

class QImage;
struct TEmfDib;

// The bitmap as an image to draw. Opaque unless keepAlpha and the bitmap has
// an alpha byte, or it is a run-length bitmap with skipped pixels. A null
// image when an embedded JPEG or PNG stream cannot be read or is beyond the
// size limits.
QImage EmfDibImage(const TEmfDib& dib, bool keepAlpha);
