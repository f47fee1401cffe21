/*
 * Every read, skip and take goes through Next, which checks the count against the bytes left
 * before moving, so a failing read raises EReadError and leaves the position where it was. The
 * typed readers then build their values from single bytes, so the result does not depend on the
 * host's byte order.
 */
#include "base/ByteCursor.h"

#include <cstring>
#include <string>

#include "base/Exceptions.h"

void TByteCursor::Seek(size_t position)
{
    if (position > FSize)
        throw EReadError("Unexpected end of data: offset " + std::to_string(position) + " lies past the end of its " +
                         std::to_string(FSize) + " bytes.");
    FPosition = position;
}

const uint8_t* TByteCursor::Next(size_t count)
{
    // Checked against Remaining() rather than by adding count to the position, so a huge count
    // cannot wrap around and slip past the test.
    if (count > Remaining())
        throw EReadError("Unexpected end of data: " + std::to_string(count) + " bytes wanted at offset " +
                         std::to_string(FPosition) + " of " + std::to_string(FSize) + ".");
    const uint8_t* at = FData + FPosition;
    FPosition += count;
    return at;
}

void TByteCursor::Skip(size_t count) { Next(count); }

// The new cursor points into the same bytes, which must outlive it as well.
TByteCursor TByteCursor::Take(size_t count) { return TByteCursor(Next(count), count); }

uint8_t TByteCursor::U8() { return *Next(1); }

uint16_t TByteCursor::U16LE()
{
    const uint8_t* p = Next(2);
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint16_t TByteCursor::U16BE()
{
    const uint8_t* p = Next(2);
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

uint32_t TByteCursor::U32LE()
{
    const uint8_t* p = Next(4);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t TByteCursor::U32BE()
{
    const uint8_t* p = Next(4);
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

double TByteCursor::DoubleLE()
{
    const uint8_t* p = Next(8);
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= uint64_t(p[i]) << (8 * i);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
