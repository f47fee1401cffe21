#pragma once

#include <cstdint>
#include <vector>

struct TEmfRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
};

// The fields of the header record that playing needs.
struct TEmfHeader {
    uint32_t Size = 0;          // bytes of the header record; the first record follows
    TEmfRect Bounds;            // device pixels, inclusive
    TEmfRect Frame;             // 0.01 mm, inclusive
    int32_t DevicePixelsX = 0;  // reference device
    int32_t DevicePixelsY = 0;
    int32_t DeviceMmX = 0;
    int32_t DeviceMmY = 0;
};

// One record, seen through its own bytes: every read is checked against the
// record's size, and a read past it raises EInvalidGraphic, which ends the
// playback at that record.
class TEmfRecord {
public:
    TEmfRecord() = default;
    TEmfRecord(const uint8_t* data, uint32_t size) : FData(data), FSize(size) {}

    uint32_t Type() const { return UInt32(0); }
    uint32_t Size() const { return FSize; }

    // Whether count items of itemSize bytes from offset lie inside the record.
    bool Fits(uint64_t offset, uint64_t count, uint64_t itemSize) const;
    // Raises EInvalidGraphic unless they do.
    void Require(uint64_t offset, uint64_t count, uint64_t itemSize = 1) const;

    uint8_t UInt8(uint64_t offset) const;
    uint16_t UInt16(uint64_t offset) const;
    int16_t Int16(uint64_t offset) const { return static_cast<int16_t>(UInt16(offset)); }
    uint32_t UInt32(uint64_t offset) const;
    int32_t Int32(uint64_t offset) const { return static_cast<int32_t>(UInt32(offset)); }
    float Float(uint64_t offset) const;
    TEmfRect Rect(uint64_t offset) const;
    // Checked pointer to length bytes at offset.
    const uint8_t* Bytes(uint64_t offset, uint64_t length) const;

private:
    const uint8_t* FData = nullptr;
    uint32_t FSize = 0;
};

// The bytes of an enhanced metafile, with its header checked.
class TEmfReader {
public:
    // Raises EInvalidGraphic when the bytes are no enhanced metafile or its
    // header is damaged.
    explicit TEmfReader(std::vector<uint8_t> bytes);

    // EMR_HEADER up to and including the reference device's millimetres.
    static constexpr uint32_t MinHeaderSize = 88;

    // Whether bytes begin with the header record's type and signature.
    static bool StartsLikeMetafile(const uint8_t* bytes, uint64_t size);

    const TEmfHeader& Header() const { return FHeader; }
    const std::vector<uint8_t>& Bytes() const { return FBytes; }
    // The record at offset. False when no whole record is left there, or its
    // size is not a multiple of 4, below 8 or past the end of the bytes.
    bool ReadRecord(uint64_t offset, TEmfRecord& record) const;

private:
    std::vector<uint8_t> FBytes;
    TEmfHeader FHeader;
};
