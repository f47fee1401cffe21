/*
 * Reads and writes BMP files for TBitmap. ReadBmp first has ReadHeaders check every header field
 * and offset against the bytes available, then LoadedFormat picks the bitmap's pixel format. It
 * then loads the colour table as a palette, sizes the bitmap and fills its rows: by DecodeRle for
 * RLE data, otherwise row by row, either read straight in or unpacked through DecodeRow. WriteBmp
 * writes a 40-byte info header, 5-6-5 masks for pf16bit, the codec's colour table and then the
 * rows from last to first. LoadFromStream decodes into a temporary bitmap, so an exception leaves
 * the target as it was.
 */
#include "graphics/Bitmap.h"

#include <cstring>
#include <vector>

#include "base/ByteCursor.h"
#include "base/Streams.h"
#include "graphics/Limits.h"
#include "graphics/PixelCodec.h"

namespace {

// Values of the info header's compression field. Two of them, 3 and 4, are read differently for
// OS/2 2.x headers.
enum : uint32_t {
    BI_RGB = 0,
    BI_RLE8 = 1,
    BI_RLE4 = 2,
    BI_BITFIELDS = 3,
    BI_JPEG = 4,
    BI_PNG = 5,
    BI_ALPHABITFIELDS = 6,
};

// BITMAPFILEHEADER is 14 bytes and BITMAPINFOHEADER is 40. The largest accepted header sets the
// size of the buffer in ReadHeaders, so any accepted header fits in it.
constexpr int64_t FileHeaderSize = 14;
constexpr int64_t InfoHeaderSize = 40;
constexpr int64_t LargestHeaderSize = 124;  // BITMAPV5HEADER

[[noreturn]] void Invalid(const String& why) { throw EInvalidGraphic("Bitmap image is not valid: " + why); }

// Little-endian store, as BMP fields require: 0x1234 becomes the bytes 34 12.
void Put16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v)
{
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

// One colour channel given by a mask of contiguous bits.
struct TChannel {
    uint32_t Mask = 0;
    int Shift = 0;
    uint32_t Max = 0;  // largest value of the channel; 0 for an empty mask

    explicit TChannel(uint32_t mask) : Mask(mask)
    {
        // An empty mask leaves Max at 0, and Value then returns 0 for every pixel. A non-empty
        // mask always has a set bit, so the loop below ends.
        if (!mask) return;
        while (!((mask >> Shift) & 1)) ++Shift;
        Max = mask >> Shift;
        // Max & (Max + 1) is zero only when Max has the form 2^k - 1. For example, 0x03E0 gives
        // Shift 5 and Max 31, and 31 & 32 = 0. The mask 0x0500 gives Max 5, and 5 & 6 = 4, so it
        // is refused. A full 32-bit mask wraps Max + 1 to 0 and is accepted.
        if (Max & (Max + 1)) Invalid("colour mask bits are not contiguous");
    }
    uint8_t Value(uint32_t pixel) const
    {
        if (!Max) return 0;
        const uint64_t v = (pixel & Mask) >> Shift;
        // Rounds to the nearest 8-bit value. With Max 31, v = 16 gives (4080 + 15) / 31 = 132 and
        // v = 31 gives 255. The 64-bit product cannot overflow even for a 32-bit field.
        return static_cast<uint8_t>((v * 255 + Max / 2) / Max);
    }
};

struct TBmpInfo {
    int64_t HeaderSize = 0;
    int64_t Width = 0;
    // ReadHeaders makes the height positive and records its sign in TopDown.
    int64_t Height = 0;  // rows, positive
    bool TopDown = false;
    int Bits = 0;
    uint32_t Compression = BI_RGB;
    uint32_t ColorsUsed = 0;
    uint32_t Masks[3] = {0, 0, 0};
    // Counted from the stream position where the file starts, like DataOffset; ReadColorTable adds
    // that start back.
    int64_t TableStart = 0;  // from the start of the file
    // A BITMAPCOREHEADER table has 3-byte entries; every other header has 4-byte entries.
    int64_t EntrySize = 4;
    int64_t DataOffset = 0;
    int64_t DataSize = 0;  // compressed size, from the header (0: not given)
};

// Reads and checks the headers; nothing is allocated for the picture yet.
TBmpInfo ReadHeaders(TStream* stream, int64_t available)
{
    // The buffer is zero-filled. The file header and the info header are read into it back to
    // back.
    uint8_t header[FileHeaderSize + LargestHeaderSize] = {};
    // The 14-byte file header plus the 4-byte size field of the info header are needed before
    // anything else can be read.
    if (available < FileHeaderSize + 4) Invalid("the file is too short");
    stream->ReadBuffer(header, FileHeaderSize + 4);
    TByteCursor fileHeader(header, FileHeaderSize + 4);
    if (fileHeader.U8() != 'B' || fileHeader.U8() != 'M') Invalid("it does not start with \"BM\"");

    TBmpInfo info;
    // Skips the file size and the reserved words; the offset of the pixel data sits at byte 10.
    fileHeader.Seek(10);
    info.DataOffset = fileHeader.U32LE();
    info.HeaderSize = fileHeader.U32LE();
    const int64_t hs = info.HeaderSize;
    // OS/2 2.x headers are 16 or 64 bytes. For them, compression codes 3 and 4 mean other schemes,
    // which are refused below.
    const bool os2v2 = hs == 16 || hs == 64;
    if (hs != 12 && hs != 16 && hs != 40 && hs != 52 && hs != 56 && hs != 64 && hs != 108 && hs != 124)
        Invalid("unknown header size " + std::to_string(hs));
    // The length is checked before the rest of the header is read. The rest lands right after the
    // 4 bytes already read, so the cursor sees one contiguous header.
    if (available < FileHeaderSize + hs) Invalid("the file ends inside its header");
    stream->ReadBuffer(header + FileHeaderSize + 4, hs - 4);
    TByteCursor h(header + FileHeaderSize, static_cast<size_t>(hs));
    h.Skip(4);  // its size

    int planes;
    // The 12-byte core header has unsigned 16-bit sizes, so it can never be top-down. It has no
    // compression field, so Compression stays BI_RGB.
    if (hs == 12) {
        info.Width = h.U16LE();
        info.Height = h.U16LE();
        planes = h.U16LE();
        info.Bits = h.U16LE();
        info.EntrySize = 3;
    } else {
        info.Width = h.I32LE();
        info.Height = h.I32LE();
        planes = h.U16LE();
        info.Bits = h.U16LE();
        // A 16-byte OS/2 header ends after the bit count, leaving Compression at BI_RGB and
        // ColorsUsed at 0.
        if (hs >= 40) {
            info.Compression = h.U32LE();
            info.DataSize = h.U32LE();
            h.Skip(8);  // the resolution
            info.ColorsUsed = h.U32LE();
        }
    }
    if (planes != 1) Invalid("it has " + std::to_string(planes) + " colour planes");
    if (info.Height < 0) {
        info.TopDown = true;
        // Done in 64 bits, so a stored height of INT32_MIN negates without overflow.
        info.Height = -info.Height;
    }
    if (info.Width <= 0 || info.Height == 0)
        Invalid("its size is " + std::to_string(info.Width) + " x " + std::to_string(info.Height) + " pixels");

    // OS/2 reuses two codes for its own compressions.
    if (os2v2 && info.Compression == BI_BITFIELDS) Invalid("OS/2 Huffman compression is not supported");
    if (os2v2 && info.Compression == BI_JPEG) Invalid("OS/2 RLE24 compression is not supported");
    // Once OS/2 headers have been handled, code 4 means JPEG.
    if (info.Compression == BI_JPEG || info.Compression == BI_PNG)
        Invalid("embedded JPEG and PNG data are not supported");

    const int bits = info.Bits;
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        Invalid(std::to_string(bits) + " bits per pixel are not supported");
    switch (info.Compression) {
    case BI_RGB: break;
    case BI_RLE8:
    case BI_RLE4:
        // RLE8 needs exactly 8 bits and RLE4 exactly 4. RLE data is only defined bottom-up, so a
        // negative height is refused.
        if (bits != (info.Compression == BI_RLE8 ? 8 : 4)) Invalid("RLE compression does not match the bit count");
        if (info.TopDown) Invalid("RLE-compressed rows cannot be top-down");
        break;
    case BI_BITFIELDS:
    case BI_ALPHABITFIELDS:
        if (bits != 16 && bits != 32) Invalid("bit fields need 16 or 32 bits per pixel");
        break;
    default: Invalid("unknown compression " + std::to_string(info.Compression));
    }

    info.TableStart = FileHeaderSize + hs;
    const bool bitfields = info.Compression == BI_BITFIELDS || info.Compression == BI_ALPHABITFIELDS;
    if (bitfields) {
        // Headers of 52 bytes or more hold the red, green and blue masks at offset 40 of the info
        // header. An alpha mask that follows them is ignored.
        if (hs >= 52) {
            h.Seek(40);
            for (uint32_t& mask : info.Masks) mask = h.U32LE();
        } else {
            // The masks follow a BITMAPINFOHEADER.
            const int count = info.Compression == BI_ALPHABITFIELDS ? 4 : 3;
            if (available < info.TableStart + 4 * count) Invalid("the file ends inside its colour masks");
            uint8_t masks[16];
            stream->ReadBuffer(masks, 4 * count);
            TByteCursor stored(masks, size_t(4 * count));
            for (uint32_t& mask : info.Masks) mask = stored.U32LE();
            info.TableStart += 4 * count;
        }
        // For 32-bit pixels every mask fits, so only 16-bit pixels can fail this check.
        const uint32_t limit = bits == 16 ? 0xFFFFu : 0xFFFFFFFFu;
        for (uint32_t mask : info.Masks)
            if (mask > limit) Invalid("a colour mask is wider than the pixel");
    } else if (bits == 16) {
        // Without bit fields, 16-bit pixels are 5-5-5 and 32-bit pixels hold 8-bit blue, green and
        // red in their low three bytes.
        info.Masks[0] = 0x7C00;
        info.Masks[1] = 0x03E0;
        info.Masks[2] = 0x001F;
    } else if (bits == 32) {
        info.Masks[0] = 0x00FF0000;
        info.Masks[1] = 0x0000FF00;
        info.Masks[2] = 0x000000FF;
    }

    // An offset of 0 puts the pixels right after the header and masks. ReadColorTable then finds
    // no room for a table and returns no palette.
    if (info.DataOffset == 0) info.DataOffset = info.TableStart;
    if (info.DataOffset < info.TableStart) Invalid("its pixel data start inside its header");
    // Because the data must start inside the file, the table room computed in ReadColorTable
    // always lies inside the file too.
    if (info.DataOffset >= available) Invalid("its pixel data start past the end of the file");
    return info;
}

// The colour table as a palette, as far as the file holds it: entries up to
// the pixel data, never more than the bit count can index.
HPALETTE ReadColorTable(TStream* stream, int64_t start, const TBmpInfo& info)
{
    // Only called for 8 or fewer bits, so the shift is at most 256.
    const int64_t indexable = int64_t(1) << info.Bits;
    int64_t count = info.ColorsUsed ? info.ColorsUsed : indexable;
    if (count > indexable) count = indexable;
    // Entries are also limited to the gap before the pixel data. For example, an 8-bit file with
    // ColorsUsed 0 and 400 bytes of gap with 4-byte entries yields min(256, 100) = 100 entries.
    const int64_t room = (info.DataOffset - info.TableStart) / info.EntrySize;
    if (count > room) count = room;
    // A zero count means the bitmap gets no palette.
    if (count <= 0) return nullptr;

    std::vector<uint8_t> table(static_cast<size_t>(count * info.EntrySize));
    stream->SetPosition(start + info.TableStart);
    stream->ReadBuffer(table.data(), static_cast<int64_t>(table.size()));
    std::vector<uint8_t> memory(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * count);
    auto* logPalette = reinterpret_cast<LOGPALETTE*>(memory.data());
    logPalette->palVersion = 0x300;
    logPalette->palNumEntries = static_cast<uint16_t>(count);
    for (int64_t i = 0; i < count; ++i) {
        const uint8_t* entry = table.data() + i * info.EntrySize;
        // Stored entries are blue, green, red; PALETTEENTRY takes red, green, blue and flags.
        logPalette->palPalEntry[i] = PALETTEENTRY{entry[2], entry[1], entry[0], 0};
    }
    return CreatePalette(logPalette);
}

TPixelFormat LoadedFormat(const TBmpInfo& info)
{
    switch (info.Bits) {
    case 1: return pf1bit;
    // 2-bit pixels become pf4bit with the same indexes; DecodeRow repacks them.
    case 2:
    case 4: return pf4bit;
    case 8: return pf8bit;
    case 16:
        if (info.Masks[0] == 0x7C00 && info.Masks[1] == 0x03E0 && info.Masks[2] == 0x001F) return pf15bit;
        if (info.Masks[0] == 0xF800 && info.Masks[1] == 0x07E0 && info.Masks[2] == 0x001F) return pf16bit;
        // 16-bit masks that are neither 5-5-5 nor 5-6-5 are widened to 24 bits through TChannel.
        return pf24bit;
    case 24: return pf24bit;
    default: return pf32bit;
    }
}

// Rows whose stored layout is the bitmap's own are read straight into it.
bool StoredAsIs(const TBmpInfo& info, TPixelFormat format)
{
    // Only layouts that match the bitmap's rows byte for byte can be read straight in.
    if (info.Compression == BI_RLE4 || info.Compression == BI_RLE8) return false;
    if (info.Bits == 2) return false;
    // A pf24bit result means the 16-bit masks matched no 16-bit format, so the channels must be
    // rescaled.
    if (info.Bits == 16) return format != pf24bit;
    // 32-bit bit fields are rescaled through TChannel even when the masks are the default ones.
    if (info.Bits == 32) return info.Compression == BI_RGB;
    return true;
}

// One stored row of 2-bit or bit-field pixels into a bitmap row.
void DecodeRow(const uint8_t* stored, uint8_t* row, const TBmpInfo& info, const TChannel* channels,
               const TPixelCodec& codec)
{
    const int width = static_cast<int>(info.Width);
    if (info.Bits == 2) {
        // Four pixels per byte, most significant pair first. For x = 5 this reads byte 1, shifted
        // right by 6 - 2 = 4.
        for (int x = 0; x < width; ++x) codec.Write(row, x, (stored[x >> 2] >> (6 - 2 * (x & 3))) & 3);
        return;
    }
    // The cursor spans exactly width pixels; any row padding after them is not read.
    TByteCursor pixels(stored, static_cast<size_t>(width) * info.Bits / 8);
    for (int x = 0; x < width; ++x) {
        const uint32_t pixel = info.Bits == 16 ? pixels.U16LE() : pixels.U32LE();
        const TColor color = RGB(channels[0].Value(pixel), channels[1].Value(pixel), channels[2].Value(pixel));
        codec.Write(row, x, codec.Encode(color));
    }
}

// RLE4 and RLE8 data into index rows that start out as 0. Runs past the end
// of a row are cut; the data ending early leaves the rest at 0.
void DecodeRle(const std::vector<uint8_t>& data, TBitmap& bitmap, bool rle4)
{
    const int width = bitmap.Width();
    const int height = bitmap.Height();
    const TPixelCodec codec(bitmap.PixelFormat(), nullptr);
    // Writes that fall outside the picture are dropped. RLE y counts from the bottom, so it maps
    // to scan line height - 1 - y.
    auto put = [&](int x, int y, uint32_t index) {
        if (x < width && y < height) codec.Write(static_cast<uint8_t*>(bitmap.ScanLine(height - 1 - y)), x, index);
    };
    const size_t n = data.size();
    size_t pos = 0;
    int x = 0;
    int y = 0;
    // Every RLE code takes two bytes; a lone trailing byte is ignored.
    while (pos + 1 < n && y < height) {
        const unsigned first = data[pos];
        const unsigned second = data[pos + 1];
        pos += 2;
        if (first > 0) {
            // Encoded run of first pixels. RLE4 alternates the high and low nibble of second:
            // first = 5 with second = 0x12 gives 1, 2, 1, 2, 1.
            for (unsigned i = 0; i < first && x < width; ++i, ++x)
                put(x, y, rle4 ? ((i & 1) ? second & 0xF : second >> 4) : second);
        } else if (second == 0) {
            x = 0;
            ++y;
        } else if (second == 1) {
            break;
        } else if (second == 2) {
            // Delta: move right by the next byte and up by the one after it. When y passes the
            // height, the loop ends. Clamping x makes the rest of the line drop its pixels.
            if (pos + 1 >= n) break;
            x += data[pos];
            y += data[pos + 1];
            pos += 2;
            if (x > width) x = width;
        } else {
            // Absolute run of second literal pixels, padded to an even byte count. RLE4 with
            // second = 5 takes 3 bytes, padded to 4; RLE8 with second = 3 takes 4.
            size_t bytes = rle4 ? (second + 1) / 2 : second;
            bytes += bytes & 1;  // absolute runs end on a 16-bit boundary
            for (unsigned i = 0; i < second && x < width; ++i, ++x) {
                const size_t at = pos + (rle4 ? i / 2 : i);
                if (at >= n) break;
                put(x, y, rle4 ? ((i & 1) ? data[at] & 0xF : data[at] >> 4) : data[at]);
            }
            // pos can move past n here; the loop condition then stops decoding.
            pos += bytes;
        }
    }
}

}  // namespace

void ReadBmp(TStream* stream, TBitmap& bitmap)
{
    // Offsets in the file are relative to this position, so a BMP embedded in a larger stream
    // reads correctly.
    const int64_t start = stream->Position();
    const int64_t available = stream->Size() - start;
    // An empty stream leaves the bitmap untouched.
    if (available <= 0) return;

    const TBmpInfo info = ReadHeaders(stream, available);
    const TPixelFormat format = LoadedFormat(info);
    const int64_t width = info.Width;
    const int64_t height = info.Height;
    // Both limits checked before a byte of the picture is allocated.
    CheckedImageSize(width, height, PixelFormatBits(format));
    const bool rle = info.Compression == BI_RLE4 || info.Compression == BI_RLE8;
    // Stored rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits, which gives (120 + 31)
    // / 32 * 4 = 16 bytes.
    const int64_t storedStride = (width * info.Bits + 31) / 32 * 4;
    const int64_t dataAvailable = available - info.DataOffset;
    // RLE data has no fixed length, so only uncompressed data is checked against the bytes left.
    if (!rle && storedStride * height > dataAvailable) Invalid("the file ends inside its pixel data");

    HPALETTE palette = info.Bits <= 8 ? ReadColorTable(stream, start, info) : nullptr;
    bitmap.SetPalette(palette);
    bitmap.SetPixelFormat(format);
    bitmap.SetSize(static_cast<int>(width), static_cast<int>(height));
    stream->SetPosition(start + info.DataOffset);

    if (rle) {
        // The header's compressed size is used only when it is positive and smaller than what
        // remains; otherwise everything after the offset is taken.
        const int64_t size = info.DataSize > 0 && info.DataSize < dataAvailable ? info.DataSize : dataAvailable;
        std::vector<uint8_t> data(static_cast<size_t>(size));
        stream->ReadBuffer(data.data(), size);
        // Rows start at 0, so pixels the RLE data skips or never reaches are index 0.
        for (int row = 0; row < bitmap.Height(); ++row)
            std::memset(bitmap.ScanLine(row), 0, static_cast<size_t>(storedStride));
        DecodeRle(data, bitmap, info.Compression == BI_RLE4);
        return;
    }

    const bool asIs = StoredAsIs(info, format);
    // The channels are used only by DecodeRow for 16- and 32-bit pixels. Zero masks, as for 24
    // bits, build without error.
    const TChannel channels[3] = {TChannel(info.Masks[0]), TChannel(info.Masks[1]), TChannel(info.Masks[2])};
    const TPixelCodec codec(format, bitmap.Palette());
    // The scratch row is needed only when rows are decoded.
    std::vector<uint8_t> stored(asIs ? 0 : static_cast<size_t>(storedStride));
    for (int64_t i = 0; i < height; ++i) {
        // A bottom-up file stores the last row first: with height 3, i = 0 fills row 2.
        const int row = static_cast<int>(info.TopDown ? i : height - 1 - i);
        auto* line = static_cast<uint8_t*>(bitmap.ScanLine(row));
        if (asIs) {
            stream->ReadBuffer(line, storedStride);
        } else {
            stream->ReadBuffer(stored.data(), storedStride);
            DecodeRow(stored.data(), line, info, channels, codec);
        }
    }
}

void WriteBmp(TStream* stream, const TBitmap& bitmap)
{
    // An empty bitmap writes nothing, not even a header.
    if (bitmap.Empty()) return;
    const TPixelFormat format = bitmap.PixelFormat();
    const int bits = PixelFormatBits(format);
    const int64_t stride = CheckedRowStride(bitmap.Width(), bits);
    const int64_t imageSize = stride * bitmap.Height();
    const TPixelCodec codec(format, bitmap.Palette());
    const std::vector<TColor>& table = codec.Table();
    // pf15bit is written as plain 16-bit, which BMP reads as 5-5-5. Only 5-6-5 needs explicit
    // masks.
    const bool masks = format == pf16bit;
    // For example, pf8bit with a 256-entry table gives 14 + 40 + 1024 = 1078.
    const int64_t offset = FileHeaderSize + InfoHeaderSize + (masks ? 12 : 0) + 4 * int64_t(table.size());

    // Zero-filled, so the reserved words, resolution and colour counts are written as 0.
    std::vector<uint8_t> header(static_cast<size_t>(offset), 0);
    uint8_t* p = header.data();
    p[0] = 'B';
    p[1] = 'M';
    Put32(p + 2, static_cast<uint32_t>(offset + imageSize));
    Put32(p + 10, static_cast<uint32_t>(offset));
    p += FileHeaderSize;
    Put32(p, InfoHeaderSize);
    Put32(p + 4, static_cast<uint32_t>(bitmap.Width()));
    // A positive height marks the rows as bottom-up, matching the loop at the end.
    Put32(p + 8, static_cast<uint32_t>(bitmap.Height()));
    Put16(p + 12, 1);
    Put16(p + 14, static_cast<uint32_t>(bits));
    Put32(p + 16, masks ? BI_BITFIELDS : BI_RGB);
    Put32(p + 20, static_cast<uint32_t>(imageSize));
    p += InfoHeaderSize;
    if (masks) {
        Put32(p, 0xF800);
        Put32(p + 4, 0x07E0);
        Put32(p + 8, 0x001F);
        p += 12;
    }
    // Entries are stored blue, green, red, with a zero fourth byte.
    for (TColor color : table) {
        p[0] = GetBValue(color);
        p[1] = GetGValue(color);
        p[2] = GetRValue(color);
        p += 4;
    }
    stream->WriteBuffer(header.data(), offset);
    for (int row = bitmap.Height() - 1; row >= 0; --row) stream->WriteBuffer(bitmap.ScanLine(row), stride);
}

void TBitmap::LoadFromStream(TStream* stream)
{
    TBitmap loaded;
    // If ReadBmp throws, this bitmap is never touched. Changed is only reached after the
    // replacement.
    ReadBmp(stream, loaded);
    ReplaceWith(loaded);
    Changed(this);
}

void TBitmap::SaveToStream(TStream* stream) { WriteBmp(stream, *this); }
