#include "graphics/ExifOrientation.h"

#include <cstring>
#include <vector>

#include "base/Streams.h"
#include "graphics/Bitmap.h"

namespace {

constexpr int AsStored = 1;
constexpr uint16_t OrientationTag = 0x0112;
constexpr uint16_t ShortType = 3;

uint16_t BigEndian16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// The TIFF block of an EXIF segment in one byte order.
class TTiffReader {
public:
    TTiffReader(const uint8_t* data, size_t size, bool littleEndian)
        : FData(data), FSize(size), FLittleEndian(littleEndian)
    {
    }

    bool Has(uint64_t at, uint64_t length) const { return at <= FSize && length <= FSize - at; }
    uint16_t U16(size_t at) const
    {
        const uint8_t* p = FData + at;
        return FLittleEndian ? uint16_t(p[0] | p[1] << 8) : uint16_t(p[0] << 8 | p[1]);
    }
    uint32_t U32(size_t at) const
    {
        const uint32_t a = U16(at), b = U16(at + 2);
        return FLittleEndian ? (b << 16 | a) : (a << 16 | b);
    }

private:
    const uint8_t* FData;
    size_t FSize;
    bool FLittleEndian;
};

// The Orientation entry of IFD0 in a TIFF block (an EXIF segment after its
// "Exif\0\0" name).
int TiffOrientation(const uint8_t* data, size_t size)
{
    if (size < 8) return AsStored;
    const bool intel = data[0] == 'I' && data[1] == 'I';
    const bool motorola = data[0] == 'M' && data[1] == 'M';
    if (!intel && !motorola) return AsStored;
    const TTiffReader tiff(data, size, intel);
    if (tiff.U16(2) != 42) return AsStored;
    const uint64_t ifd = tiff.U32(4);
    if (!tiff.Has(ifd, 2)) return AsStored;
    const unsigned count = tiff.U16(size_t(ifd));
    for (unsigned i = 0; i < count; ++i) {
        const uint64_t entry = ifd + 2 + 12 * uint64_t(i);
        if (!tiff.Has(entry, 12)) return AsStored;  // a count past the block's end
        if (tiff.U16(size_t(entry)) != OrientationTag) continue;
        if (tiff.U16(size_t(entry) + 2) != ShortType || tiff.U32(size_t(entry) + 4) != 1) return AsStored;
        const int orientation = tiff.U16(size_t(entry) + 8);  // a single SHORT sits at the value's start
        return orientation >= 1 && orientation <= 8 ? orientation : AsStored;
    }
    return AsStored;
}

}  // namespace

int ExifOrientation(const uint8_t* data, size_t size)
{
    if (size < 2 || data[0] != 0xFF || data[1] != 0xD8) return AsStored;
    size_t at = 2;
    // Segments up to the first one without a length: the picture's own
    // data starts there, and EXIF comes before it.
    while (at + 4 <= size) {
        if (data[at] != 0xFF) return AsStored;
        const uint8_t marker = data[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA || (marker >= 0xD0 && marker <= 0xD7)) return AsStored;
        const size_t length = BigEndian16(data + at + 2);
        if (length < 2 || length > size - at - 2) return AsStored;
        const uint8_t* body = data + at + 4;
        const size_t bodySize = length - 2;
        if (marker == 0xE1 && bodySize >= 6 && std::memcmp(body, "Exif\0\0", 6) == 0)
            return TiffOrientation(body + 6, bodySize - 6);
        at += 2 + length;
    }
    return AsStored;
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
