/*
 * Whole-file test helpers: write a byte string to a file, replacing its contents, and read a file
 * back unchanged.
 */
#pragma once

#include <fstream>
#include <iterator>

#include "base/Types.h"

inline void WriteFileBytes(const String& fileName, const String& bytes)
{
    std::ofstream(fileName, std::ios::binary | std::ios::trunc) << bytes;
}

inline String ReadFileBytes(const String& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    return String(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
