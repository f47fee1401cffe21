// The TIFF reader over arbitrary bytes.
#include "fuzz/FuzzReader.h"
#include "graphics/FormatReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReader(NewTiffReader, ".tif", data, size);
    return 0;
}
