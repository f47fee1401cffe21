#include "graphics/ExifOrientation.h"

#include <cstring>
#include <vector>

#include "base/ByteCursor.h"
#include "base/Exceptions.h"
#include "base/Streams.h"
#include "graphics/Bitmap.h"

namespace {

constexpr int AsStored = 1;
constexpr uint16_t OrientationTag = 0x0112;
constexpr uint16_t ShortType = 3;

// The fields of a TIFF block, in the byte order it names.
class TTiffFields {
public:
    explicit TTiffFields(bool littleEndian) : FLittleEndian(littleEndian) {}
    uint16_t U16(TByteCursor& bytes) const { return FLittleEndian ? bytes.U16LE() : bytes.U16BE(); }
    uint32_t U32(TByteCursor& bytes) const { return FLittleEndian ? bytes.U32LE() : bytes.U32BE(); }

private:
    bool FLittleEndian;
};

// The Orientation entry of IFD0 in a TIFF block (an EXIF segment after its
// "Exif\0\0" name). Offsets count from the block's start.
int TiffOrientation(TByteCursor tiff)
{
    const uint16_t order = tiff.U16BE();
    if (order != 0x4949 && order != 0x4D4D) return AsStored;  // "II" (Intel) or "MM" (Motorola)
    const TTiffFields fields(order == 0x4949);
    if (fields.U16(tiff) != 42) return AsStored;
    tiff.Seek(fields.U32(tiff));
    const unsigned count = fields.U16(tiff);
    for (unsigned i = 0; i < count; ++i) {
        TByteCursor entry = tiff.Take(12);
        if (fields.U16(entry) != OrientationTag) continue;
        if (fields.U16(entry) != ShortType || fields.U32(entry) != 1) return AsStored;
        const int orientation = fields.U16(entry);  // a single SHORT sits at the value's start
        return orientation >= 1 && orientation <= 8 ? orientation : AsStored;
    }
    return AsStored;
}

// The segments up to the first one without a length: the picture's own
// data starts there, and EXIF comes before it. Any read past the end of
// the bytes ends the search.
int JpegOrientation(TByteCursor jpeg)
{
    if (jpeg.U16BE() != 0xFFD8) return AsStored;
    for (;;) {
        if (jpeg.U8() != 0xFF) return AsStored;
        uint8_t marker = jpeg.U8();
        while (marker == 0xFF) marker = jpeg.U8();  // fill bytes
        if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA || (marker >= 0xD0 && marker <= 0xD7)) return AsStored;
        const uint16_t length = jpeg.U16BE();
        if (length < 2) return AsStored;
        TByteCursor body = jpeg.Take(length - 2u);
        if (marker == 0xE1 && body.Size() >= 6 && std::memcmp(body.Here(), "Exif\0\0", 6) == 0) {
            body.Skip(6);
            return TiffOrientation(body.Take(body.Remaining()));  // its offsets count from here
        }
    }
}

}  // namespace

int ExifOrientation(const uint8_t* data, size_t size)
{
    try {
        return JpegOrientation(TByteCursor(data, size));
    } catch (const EReadError&) {
        return AsStored;
    }
}

int ExifOrientation(TStream* stream)
{
    std::vector<uint8_t> head(ExifHeadSize);
    int64_t read = 0, got = 0;
    do {
        got = stream->Read(head.data() + read, ExifHeadSize - read);
        read += got > 0 ? got : 0;
    } while (got > 0 && read < ExifHeadSize);
    return ExifOrientation(head.data(), size_t(read));
}

namespace {

// Where the upright picture's pixel (x, y) lies in the stored one of
// width x height, for each EXIF orientation.
void StoredPosition(int orientation, int width, int height, int x, int y, int& sx, int& sy)
{
    switch (orientation) {
    case 2:
        sx = width - 1 - x;
        sy = y;
        break;  // mirrored left to right
    case 3:
        sx = width - 1 - x;
        sy = height - 1 - y;
        break;  // turned half round
    case 4:
        sx = x;
        sy = height - 1 - y;
        break;  // mirrored top to bottom
    case 5:
        sx = y;
        sy = x;
        break;  // mirrored about the main diagonal
    case 6:
        sx = y;
        sy = height - 1 - x;
        break;  // to be turned clockwise
    case 7:
        sx = width - 1 - y;
        sy = height - 1 - x;
        break;  // mirrored about the other diagonal
    case 8:
        sx = width - 1 - y;
        sy = x;
        break;  // to be turned anticlockwise
    default:
        sx = x;
        sy = y;
        break;
    }
}

}  // namespace

void TurnUpright(TBitmap& from, TBitmap& to, int orientation)
{
    if (from.PixelFormat() != pf24bit) from.SetPixelFormat(pf24bit);
    const int width = SwapsSides(orientation) ? from.Height() : from.Width();
    const int height = SwapsSides(orientation) ? from.Width() : from.Height();
    if (to.Width() != width || to.Height() != height || to.PixelFormat() != pf24bit) {
        to.SetSize(0, 0);  // every pixel is set anew
        to.SetPixelFormat(pf24bit);
        to.SetSize(width, height);
    }
    for (int y = 0; y < height; ++y) {
        auto* target = static_cast<uint8_t*>(to.ScanLine(y));
        for (int x = 0; x < width; ++x) {
            int sx, sy;
            StoredPosition(orientation, from.Width(), from.Height(), x, y, sx, sy);
            std::memcpy(target + 3 * x, static_cast<const uint8_t*>(from.ScanLine(sy)) + 3 * sx, 3);
        }
    }
}

bool SwapsSides(int orientation) { return orientation >= 5; }
