#pragma once

#include <cstdint>

#include "base/Streams.h"

// Whether the record at the stream's position is whole: its name and JPEG
// lengths are not negative, they fit in the `left` bytes up to the end of the
// file, and its length field agrees with them. Reads only the three length
// fields, then returns to where it began.
bool CacheRecordFits(TFileStream& stream, int64_t left);
