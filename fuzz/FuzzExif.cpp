// ExifOrientation over arbitrary bytes, as an array and as a stream. Every
// input gives an orientation of 1 to 8, the same both ways for the bytes the
// stream reader looks at; a read outside the input is a finding of the
// sanitizer.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "fuzz/FuzzSupport.h"
#include "graphics/ExifOrientation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the input's size: libFuzzer's own buffer may be larger.
    const std::unique_ptr<uint8_t[]> exact(new uint8_t[size + !size]);
    std::copy(data, data + size, exact.get());
    const int orientation = ExifOrientation(exact.get(), size);
    if (orientation < 1 || orientation > 8) std::abort();
    TMemoryStream stream;
    FillStream(stream, data, size);
    if (int64_t(size) <= ExifHeadSize && ExifOrientation(&stream) != orientation) std::abort();
    return 0;
}
