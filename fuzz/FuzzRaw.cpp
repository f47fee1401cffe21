// The camera raw reader over arbitrary bytes.
#include "fuzz/FuzzReader.h"
#include "graphics/FormatReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReader(NewRawReader, ".dng", data, size);
    return 0;
}
