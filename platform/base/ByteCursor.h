#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Reads the fields of a run of outside bytes (a file, a record, a box), in
// either byte order, never past its end: a read, skip or seek that would
// pass the end raises EReadError and leaves the position where it was. The
// cursor only looks at the bytes; they must outlive it.
class TByteCursor {
public:
    TByteCursor() = default;
    TByteCursor(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
    explicit TByteCursor(const std::vector<uint8_t>& bytes) : TByteCursor(bytes.data(), bytes.size()) {}

    size_t Position() const { return FPosition; }
    size_t Size() const { return FSize; }
    size_t Remaining() const { return FSize - FPosition; }
    // The bytes from the position on (Remaining() of them), for code that
    // reads them in its own way.
    const uint8_t* Here() const { return FData + FPosition; }

    // Moves to a position from the start, the end itself included.
    void Seek(size_t position);
    void Skip(size_t count);
    // The next count bytes as a cursor of their own, standing at their
    // start; this one moves past them.
    TByteCursor Take(size_t count);

    uint8_t U8();
    uint16_t U16LE();
    uint16_t U16BE();
    uint32_t U32LE();
    uint32_t U32BE();
    int32_t I32LE() { return static_cast<int32_t>(U32LE()); }
    // An IEEE double stored least significant byte first.
    double DoubleLE();

private:
    // The next count bytes; moves past them.
    const uint8_t* Next(size_t count);

    const uint8_t* FData = nullptr;
    size_t FSize = 0;
    size_t FPosition = 0;
};
