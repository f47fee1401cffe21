#pragma once

// Whole files as bytes, read and written with the standard library, apart
// from the viewer's streams and past any lock they hold. Bytes come as a
// String or as a TBytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <type_traits>
#include <vector>

#include "base/Types.h"

using TBytes = std::vector<uint8_t>;

// The file's bytes; none when it cannot be read.
template <typename Bytes = String>
Bytes ReadFileBytes(const String& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file made anew with exactly these bytes. A braced list of bytes is a
// TBytes; a quoted text is written up to its first 0.
template <typename Bytes = TBytes>
void WriteFileBytes(const String& fileName, const Bytes& bytes)
{
    if constexpr (std::is_array_v<Bytes>) {
        WriteFileBytes(fileName, String(bytes));
    } else {
        std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) ADD_FAILURE() << "cannot write " << fileName;
    }
}
