#include "graphics/EmfReader.h"

#include <cstring>

#include "graphics/EmfRecords.h"
#include "graphics/Graphic.h"

namespace {

uint32_t LoadUInt32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

[[noreturn]] void DamagedRecord() { throw EInvalidGraphic("The metafile has a damaged record."); }

}  // namespace

bool TEmfRecord::Fits(uint64_t offset, uint64_t count, uint64_t itemSize) const
{
    // Counts come from the file: keep every product below 2^64.
    if (offset > FSize || count > FSize || itemSize > FSize) return false;
    return count * itemSize <= FSize - offset;
}

void TEmfRecord::Require(uint64_t offset, uint64_t count, uint64_t itemSize) const
{
    if (!Fits(offset, count, itemSize)) DamagedRecord();
}

const uint8_t* TEmfRecord::Bytes(uint64_t offset, uint64_t length) const
{
    Require(offset, length);
    return FData + offset;
}

uint8_t TEmfRecord::UInt8(uint64_t offset) const { return *Bytes(offset, 1); }

uint16_t TEmfRecord::UInt16(uint64_t offset) const
{
    const uint8_t* p = Bytes(offset, 2);
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t TEmfRecord::UInt32(uint64_t offset) const { return LoadUInt32(Bytes(offset, 4)); }

float TEmfRecord::Float(uint64_t offset) const
{
    uint32_t bits = UInt32(offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

TEmfRect TEmfRecord::Rect(uint64_t offset) const
{
    return {Int32(offset), Int32(offset + 4), Int32(offset + 8), Int32(offset + 12)};
}

bool TEmfReader::StartsLikeMetafile(const uint8_t* bytes, uint64_t size)
{
    return size >= MinHeaderSize && LoadUInt32(bytes) == EMR_HEADER && LoadUInt32(bytes + 40) == ENHMETA_SIGNATURE;
}

TEmfReader::TEmfReader(std::vector<uint8_t> bytes) : FBytes(std::move(bytes))
{
    if (!StartsLikeMetafile(FBytes.data(), FBytes.size()))
        throw EInvalidGraphic("The file is not an enhanced metafile.");
    TEmfRecord header;
    if (!ReadRecord(0, header) || header.Size() < MinHeaderSize)
        throw EInvalidGraphic("The metafile's header is damaged.");

    uint32_t descriptionLength = header.UInt32(60);
    uint32_t descriptionOffset = header.UInt32(64);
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
    if (offset > FBytes.size() || FBytes.size() - offset < 8) return false;
    uint32_t size = LoadUInt32(&FBytes[offset + 4]);
    if (size < 8 || size % 4 != 0 || size > FBytes.size() - offset) return false;
    record = TEmfRecord(&FBytes[offset], size);
    return true;
}
