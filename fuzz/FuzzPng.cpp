// TPNGImage::LoadFromStream and IsFileType over arbitrary bytes, then
// drawing the picture. Damaged data must raise one of the class library's
// exceptions.
#include <fstream>

#include "base/Exceptions.h"
#include "fuzz/FuzzSupport.h"
#include "png/PNGImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TPNGImage png;
    {
        const String fileName = ScratchFolder() + "/input.png";
        std::ofstream(fileName, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        png.IsFileType(fileName);
    }
    TMemoryStream stream;
    FillStream(stream, data, size);
    try {
        png.LoadFromStream(&stream);
    } catch (const Exception&) {
        return 0;
    }
    if (SmallEnoughToDraw(&png)) DrawOnBitmap(&png);
    return 0;
}
