/*
 * Decodes a device-independent bitmap stored in a metafile record into 32-bit 0xAARRGGBB pixels,
 * top row first. DecodeEmfDib reads the header and colour table through ReadFormat, checks the
 * bits' range and the pixel count against the limits, and then does one of three things. It hands
 * back a pointer to embedded JPEG or PNG bytes, runs the run-length decoder, or walks uncompressed
 * rows with DecodeRows. Failures return false instead of throwing.
 */
#include "graphics/EmfDib.h"

#include "graphics/EmfReader.h"
#include "graphics/Graphic.h"
#include "graphics/Limits.h"

namespace {

// Alpha byte of an opaque pixel, carried by colour-table entries and by decoded pixels without
// alpha of their own.
constexpr uint32_t Opaque = 0xFF000000;

struct TDibFormat {
    int64_t Width = 0;
    int64_t Height = 0;  // negative: top row first
    int BitCount = 0;
    uint32_t Compression = BI_RGB;
    uint32_t Masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
    std::vector<uint32_t> Colors;
};

// Bytes of one colour-table entry, or of the masks, sit right after the
// header, inside infoSize.
bool ReadFormat(const TEmfRecord& r, uint32_t off, uint32_t size, uint32_t usage, TDibFormat& f)
{
    if (size < 12 || !r.Fits(off, size, 1)) return false;
    uint32_t headerSize = r.UInt32(off);
    if (headerSize > size) return false;
    uint32_t colorsUsed = 0;
    int entrySize = 4;
    // A 12-byte header has 16-bit sizes and 3-byte table entries; headers of 40 bytes or more have
    // 32-bit sizes, a compression and a used-colours count.
    if (headerSize == 12) {
        f.Width = r.UInt16(off + 4);
        f.Height = r.Int16(off + 6);
        f.BitCount = r.UInt16(off + 10);
        entrySize = 3;
    } else if (headerSize >= 40) {
        f.Width = r.Int32(off + 4);
        f.Height = r.Int32(off + 8);
        f.BitCount = r.UInt16(off + 14);
        f.Compression = r.UInt32(off + 16);
        colorsUsed = r.UInt32(off + 32);
    } else {
        return false;
    }
    // INT32_MIN is refused because its magnitude would not fit the int that dib.Height receives.
    if (f.Width <= 0 || f.Height == 0 || f.Height == INT32_MIN) return false;

    uint64_t tableOffset = uint64_t(off) + headerSize;
    uint64_t tableEnd = uint64_t(off) + size;
    // Compression 6 reads four masks, the last for alpha, and is then treated as BI_BITFIELDS.
    // Masks sit inside headers of 52 bytes or more; otherwise they sit right after the header and
    // take space from the table.
    if (f.Compression == BI_BITFIELDS || f.Compression == 6) {
        int count = f.Compression == 6 ? 4 : 3;
        if (headerSize >= 52) {
            for (int i = 0; i < count; ++i) f.Masks[i] = r.UInt32(off + 40 + 4 * i);
        } else {
            if (tableOffset + 4 * count > tableEnd) return false;
            for (int i = 0; i < count; ++i) f.Masks[i] = r.UInt32(tableOffset + 4 * i);
            tableOffset += 4 * count;
        }
        // Without an alpha mask, the byte the colour masks leave is alpha.
        if (f.Masks[3] == 0 && ~(f.Masks[0] | f.Masks[1] | f.Masks[2]) == 0xFF000000) f.Masks[3] = 0xFF000000;
        f.Compression = BI_BITFIELDS;
    } else if (f.BitCount == 16) {
        f.Masks[0] = 0x7C00, f.Masks[1] = 0x03E0, f.Masks[2] = 0x001F;
    }

    if (f.BitCount <= 8 && f.Compression != BI_JPEG && f.Compression != BI_PNG) {
        // A used-colours count of zero, or not below 2^BitCount, means the full table; an 8-bit
        // header with 16 used colours gets 16 entries.
        uint32_t count = colorsUsed != 0 && colorsUsed < (1u << f.BitCount) ? colorsUsed : 1u << f.BitCount;
        if (usage == DIB_PAL_INDICES) {
            // No table: the indexes themselves, as a grey ramp from black to white.
            for (uint32_t i = 0; i < count; ++i) {
                // Example: four colours give the greys 0, 85, 170 and 255.
                uint32_t grey = count > 1 ? i * 255 / (count - 1) : 0;
                f.Colors.push_back(Opaque | grey << 16 | grey << 8 | grey);
            }
            return true;
        }
        if (usage == DIB_PAL_COLORS) entrySize = 2;
        // A short table is read as far as it goes; the rest stays black.
        uint64_t available = (tableEnd - std::min(tableEnd, tableOffset)) / entrySize;
        f.Colors.assign(count, Opaque);
        for (uint32_t i = 0; i < count && i < available; ++i) {
            uint64_t at = tableOffset + uint64_t(i) * entrySize;
            if (usage == DIB_PAL_COLORS) {
                // No logical palette is kept: index 0 is black, the rest white.
                f.Colors[i] = r.UInt16(at) == 0 ? Opaque : 0xFFFFFFFF;
            } else {
                f.Colors[i] = Opaque | r.UInt8(at + 2) << 16 | r.UInt8(at + 1) << 8 | r.UInt8(at);
            }
        }
    }
    return true;
}

// The value of a channel under a mask, spread to 8 bits.
uint32_t Channel(uint32_t pixel, uint32_t mask)
{
    // Shifts the mask down to its lowest set bit and scales the value to 0..255 with rounding;
    // mask 0x7C00 turns 16 into (16 * 255 + 15) / 31 = 132.
    if (mask == 0) return 0;
    int shift = 0;
    while (!(mask & 1u << shift)) ++shift;
    uint32_t max = mask >> shift;
    uint32_t value = (pixel & mask) >> shift;
    return uint32_t((uint64_t(value) * 255 + max / 2) / max);
}

void DecodeRows(const uint8_t* bits, int64_t stride, const TDibFormat& f, TEmfDib& dib)
{
    int64_t rows = f.Height < 0 ? -f.Height : f.Height;
    for (int64_t y = 0; y < rows; ++y) {
        const uint8_t* row = bits + y * stride;
        // Positive heights store the bottom row first, so rows are flipped into the top-first
        // order of Pixels.
        int64_t targetRow = f.Height < 0 ? y : rows - 1 - y;
        uint32_t* out = &dib.Pixels[size_t(targetRow * f.Width)];
        for (int64_t x = 0; x < f.Width; ++x) {
            uint32_t p;
            switch (f.BitCount) {
            case 1:
            case 2:
            case 4:
            case 8: {
                int64_t bit = x * f.BitCount;
                // Pixels are packed from the top bit down: at 4 bits, x = 3 starts at bit 12, in
                // byte 1, with shift 8 - 4 - 4 = 0, the low nibble. Indexes beyond the table
                // become opaque black.
                uint32_t index = (row[bit / 8] >> (8 - f.BitCount - bit % 8)) & ((1u << f.BitCount) - 1);
                p = index < f.Colors.size() ? f.Colors[index] : Opaque;
                break;
            }
            case 16: {
                uint32_t v = row[x * 2] | row[x * 2 + 1] << 8;
                p = Opaque | Channel(v, f.Masks[0]) << 16 | Channel(v, f.Masks[1]) << 8 | Channel(v, f.Masks[2]);
                break;
            }
            case 24: p = Opaque | row[x * 3 + 2] << 16 | row[x * 3 + 1] << 8 | row[x * 3]; break;
            // Only 32-bit pixels reach here; without masks, the little-endian bytes already form
            // 0xAARRGGBB.
            default: {
                uint32_t v = row[x * 4] | row[x * 4 + 1] << 8 | row[x * 4 + 2] << 16 | uint32_t(row[x * 4 + 3]) << 24;
                if (f.Compression == BI_BITFIELDS)
                    p = Channel(v, f.Masks[3]) << 24 | Channel(v, f.Masks[0]) << 16 | Channel(v, f.Masks[1]) << 8 |
                        Channel(v, f.Masks[2]);
                else
                    p = v;
                break;
            }
            }
            out[x] = p;
        }
    }
}

// Run-length bitmaps (4 or 8 bits, bottom row first); runs past the bitmap's
// edge are cut off, and the decoding stops at the end of the bytes.
void DecodeRle(const uint8_t* bits, uint32_t size, const TDibFormat& f, TEmfDib& dib)
{
    int64_t width = f.Width, height = f.Height < 0 ? -f.Height : f.Height;
    int64_t x = 0, y = 0;
    bool four = f.Compression == BI_RLE4;
    // Writes only inside the bitmap but advances x either way, so runs past the right edge are cut
    // off; pixels never written keep the 0 they were cleared to.
    auto put = [&](uint32_t index) {
        if (x < width && y < height)
            dib.Pixels[size_t((height - 1 - y) * width + x)] = index < f.Colors.size() ? f.Colors[index] : Opaque;
        ++x;
    };
    uint32_t i = 0;
    while (i + 1 < size && y < height) {
        uint8_t count = bits[i], value = bits[i + 1];
        i += 2;
        // A non-zero count is an encoded run. Escapes: 0 0 ends the row, 0 1 ends the bitmap, 0 2
        // moves by the next two bytes, and any other 0 n starts an absolute run of n pixels.
        if (count > 0) {
            // At 4 bits the two nibbles of the value byte alternate, high nibble first.
            for (int n = 0; n < count; ++n) put(four ? (n % 2 ? value & 15 : value >> 4) : value);
        } else if (value == 0) {
            x = 0, ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (i + 1 >= size) break;
            x += bits[i], y += bits[i + 1];
            i += 2;
        } else {
            // An absolute run of n pixels takes n bytes, or (n + 1) / 2 at 4 bits, padded to an
            // even length: 5 nibbles use 3 bytes and advance 4.
            uint32_t bytes = four ? (value + 1) / 2 : value;
            if (bytes > size - i) break;
            for (int n = 0; n < value; ++n) {
                uint8_t b = four ? bits[i + n / 2] : bits[i + n];
                put(four ? (n % 2 ? b & 15 : b >> 4) : b);
            }
            i += (bytes + 1) & ~1u;  // absolute runs end on a word boundary
        }
    }
}

}  // namespace

bool DecodeEmfDib(const TEmfRecord& record, uint32_t infoOffset, uint32_t infoSize, uint32_t bitsOffset,
                  uint32_t bitsSize, uint32_t usage, TEmfDib& dib)
{
    TDibFormat f;
    if (!ReadFormat(record, infoOffset, infoSize, usage, f)) return false;
    if (!record.Fits(bitsOffset, bitsSize, 1)) return false;
    int64_t height = f.Height < 0 ? -f.Height : f.Height;
    try {
        // Checked at 32 bits because Pixels holds four bytes per pixel, and done before anything
        // is allocated.
        CheckedImageSize(f.Width, height, 32);
    } catch (const EInvalidGraphic&) {
        return false;
    }
    const uint8_t* bits = record.Bytes(bitsOffset, bitsSize);
    dib.Width = int(f.Width);
    dib.Height = int(height);
    dib.Compression = f.Compression;
    if (f.Compression == BI_JPEG || f.Compression == BI_PNG) {
        dib.Encoded = bits;
        dib.EncodedSize = bitsSize;
        return bitsSize > 0;
    }
    if (f.Compression == BI_RLE8 || f.Compression == BI_RLE4) {
        // Run-length bitmaps must match their bit depth and be stored bottom row first.
        if (f.BitCount != (f.Compression == BI_RLE8 ? 8 : 4) || f.Height < 0) return false;
        dib.Pixels.assign(size_t(f.Width * height), 0);
        DecodeRle(bits, bitsSize, f, dib);
        return true;
    }
    bool masked = f.Compression == BI_BITFIELDS;
    if (f.Compression != BI_RGB && !masked) return false;
    switch (f.BitCount) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 24:
        if (masked) return false;
        break;
    case 16:
    case 32: break;
    default: return false;
    }
    int64_t stride = CheckedRowStride(f.Width, f.BitCount);
    // The bits must cover every row at the checked stride before any row is read.
    if (uint64_t(stride) * uint64_t(height) > bitsSize) return false;
    dib.Pixels.resize(size_t(f.Width * height));
    DecodeRows(bits, stride, f, dib);
    dib.KeepsAlpha = f.BitCount == 32;
    return true;
}
