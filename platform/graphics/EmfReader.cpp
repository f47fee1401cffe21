/*
 * Reads an enhanced metafile from its bytes. The reader checks the header's type and signature,
 * copies the header fields that playing needs, and hands out records one at a time by offset. Each
 * record reads its little-endian fields through a cursor bounded by the record's own size, so any
 * read past the record raises EInvalidGraphic.
 */
#include "graphics/EmfReader.h"

#include <cstring>

#include "base/ByteCursor.h"
#include "graphics/EmfRecords.h"
#include "graphics/Graphic.h"

namespace {

[[noreturn]] void DamagedRecord() { throw EInvalidGraphic("The metafile has a damaged record."); }

// What read gives from a cursor on the size bytes at data, standing at
// offset; a read past their end ends the picture as a damaged record.
template <class Read>
auto ReadAt(const uint8_t* data, uint64_t size, uint64_t offset, Read read)
{
    // The cursor spans only this record's bytes, so a seek or read past its end raises EReadError,
    // which becomes the damaged-record error; e.g. UInt32 at FSize - 2 needs 4 bytes where 2
    // remain.
    try {
        TByteCursor cursor(data, size);
        cursor.Seek(offset);
        return read(cursor);
    } catch (const EReadError&) {
        DamagedRecord();
    }
}

}  // namespace

bool TEmfRecord::Fits(uint64_t offset, uint64_t count, uint64_t itemSize) const
{
    // Counts come from the file: keep every product below 2^64.
    if (offset > FSize || count > FSize || itemSize > FSize) return false;
    // After the checks above, both factors are at most FSize, a 32-bit value, so the product
    // cannot wrap; e.g. offset 8, count 3, itemSize 4 fits a 20-byte record because 12 ≤ 12.
    return count * itemSize <= FSize - offset;
}

void TEmfRecord::Require(uint64_t offset, uint64_t count, uint64_t itemSize) const
{
    if (!Fits(offset, count, itemSize)) DamagedRecord();
}

const uint8_t* TEmfRecord::Bytes(uint64_t offset, uint64_t length) const
{
    return ReadAt(FData, FSize, offset, [length](TByteCursor& c) { return c.Take(length).Here(); });
}

uint8_t TEmfRecord::UInt8(uint64_t offset) const
{
    return ReadAt(FData, FSize, offset, [](TByteCursor& c) { return c.U8(); });
}

uint16_t TEmfRecord::UInt16(uint64_t offset) const
{
    return ReadAt(FData, FSize, offset, [](TByteCursor& c) { return c.U16LE(); });
}

uint32_t TEmfRecord::UInt32(uint64_t offset) const
{
    return ReadAt(FData, FSize, offset, [](TByteCursor& c) { return c.U32LE(); });
}

float TEmfRecord::Float(uint64_t offset) const
{
    uint32_t bits = UInt32(offset);
    float value;
    // Copying the bits keeps the cast within the language's aliasing rules.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

TEmfRect TEmfRecord::Rect(uint64_t offset) const
{
    return {Int32(offset), Int32(offset + 4), Int32(offset + 8), Int32(offset + 12)};
}

bool TEmfReader::StartsLikeMetafile(const uint8_t* bytes, uint64_t size)
{
    if (size < MinHeaderSize) return false;
    TByteCursor header(bytes, size);
    const uint32_t type = header.U32LE();
    // The size check above guarantees that bytes 40 to 43 exist, so this read cannot fail.
    header.Seek(40);
    return type == EMR_HEADER && header.U32LE() == ENHMETA_SIGNATURE;
}

TEmfReader::TEmfReader(std::vector<uint8_t> bytes) : FBytes(std::move(bytes))
{
    if (!StartsLikeMetafile(FBytes.data(), FBytes.size()))
        throw EInvalidGraphic("The file is not an enhanced metafile.");
    TEmfRecord header;
    // The header is itself the record at offset 0, and its declared size must cover the 88 bytes
    // read below.
    if (!ReadRecord(0, header) || header.Size() < MinHeaderSize)
        throw EInvalidGraphic("The metafile's header is damaged.");

    uint32_t descriptionLength = header.UInt32(60);
    uint32_t descriptionOffset = header.UInt32(64);
    // The description is counted in 2-byte units and must lie past the fixed fields and inside the
    // header record; a zero length skips the check.
    if (descriptionLength != 0 &&
        (descriptionOffset < MinHeaderSize || !header.Fits(descriptionOffset, descriptionLength, 2)))
        throw EInvalidGraphic("The metafile's header is damaged.");

    FHeader.Size = header.Size();
    FHeader.Bounds = header.Rect(8);
    FHeader.Frame = header.Rect(24);
    FHeader.DevicePixelsX = header.Int32(72);
    FHeader.DevicePixelsY = header.Int32(76);
    FHeader.DeviceMmX = header.Int32(80);
    FHeader.DeviceMmY = header.Int32(84);
}

bool TEmfReader::ReadRecord(uint64_t offset, TEmfRecord& record) const
{
    // Uses subtraction so that offset + 8 cannot overflow; 8 bytes hold the type and size.
    if (offset > FBytes.size() || FBytes.size() - offset < 8) return false;
    TByteCursor bytes(FBytes);
    bytes.Seek(offset + 4);
    const uint32_t size = bytes.U32LE();
    // e.g. 100 bytes, offset 92, size 12: 12 > 8 remaining, so false.
    if (size < 8 || size % 4 != 0 || size > FBytes.size() - offset) return false;
    record = TEmfRecord(&FBytes[offset], size);
    return true;
}
