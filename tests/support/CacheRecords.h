#pragma once

// cache.dat records laid out by hand and read back field by field, apart
// from the catalogue's own reader. A record is: its length, the name's
// length, the name, 0, the JPEG's length, the JPEG, the size in KB and the
// time (a double), little-endian.

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "base/Types.h"
#include "tests/support/FileBytes.h"

inline void PutInt32(TBytes& bytes, int32_t value)
{
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(uint32_t(value) >> (8 * i)));
}

inline int32_t GetInt32(const TBytes& bytes, size_t at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(bytes.at(at + i)) << (8 * i);
    return static_cast<int32_t>(v);
}

struct TRawRecord {
    String Name;
    TBytes Jpeg;
    int32_t SizeKB = 0;
    double Modified = 0;

    int32_t Length() const { return static_cast<int32_t>(25 + Name.size() + Jpeg.size()); }
    TBytes Bytes() const
    {
        TBytes b;
        PutInt32(b, Length());
        PutInt32(b, static_cast<int32_t>(Name.size()));
        b.insert(b.end(), Name.begin(), Name.end());
        b.push_back(0);
        PutInt32(b, static_cast<int32_t>(Jpeg.size()));
        b.insert(b.end(), Jpeg.begin(), Jpeg.end());
        PutInt32(b, SizeKB);
        uint64_t v;
        std::memcpy(&v, &Modified, 8);
        for (int i = 0; i < 8; ++i) b.push_back(uint8_t(v >> (8 * i)));
        return b;
    }
};

// The records of a cache.dat image, in file order. Throws where a record
// runs past the end or its length does not add up.
inline std::vector<TRawRecord> ParseRecords(const TBytes& bytes)
{
    std::vector<TRawRecord> records;
    size_t at = 0;
    while (at < bytes.size()) {
        TRawRecord r;
        const size_t nameLength = size_t(GetInt32(bytes, at + 4));
        if (nameLength > bytes.size() - (at + 8)) throw std::runtime_error("a name runs past the end");
        r.Name.assign(bytes.begin() + long(at + 8), bytes.begin() + long(at + 8 + nameLength));
        size_t p = at + 8 + nameLength + 1;
        const size_t jpegLength = size_t(GetInt32(bytes, p));
        if (jpegLength > bytes.size() - (p + 4)) throw std::runtime_error("a thumbnail runs past the end");
        r.Jpeg.assign(bytes.begin() + long(p + 4), bytes.begin() + long(p + 4 + jpegLength));
        p += 4 + jpegLength;
        r.SizeKB = GetInt32(bytes, p);
        const uint64_t time = uint64_t(uint32_t(GetInt32(bytes, p + 4))) | uint64_t(uint32_t(GetInt32(bytes, p + 8)))
                                                                               << 32;
        std::memcpy(&r.Modified, &time, 8);
        if (r.Length() != GetInt32(bytes, at)) throw std::runtime_error("record length does not add up");
        records.push_back(r);
        at += size_t(r.Length());
    }
    return records;
}

// The records one after the other, as cache.dat holds them.
inline TBytes JoinRecords(const std::vector<TRawRecord>& records)
{
    TBytes bytes;
    for (const TRawRecord& r : records) {
        const TBytes b = r.Bytes();
        bytes.insert(bytes.end(), b.begin(), b.end());
    }
    return bytes;
}
