// TBitmap::LoadFromStream over arbitrary bytes, then drawing the bitmap.
// Damaged data must raise one of the class library's exceptions.
#include "base/Exceptions.h"
#include "fuzz/FuzzSupport.h"
#include "graphics/Bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TMemoryStream stream;
    FillStream(stream, data, size);
    TBitmap bitmap;
    try {
        bitmap.LoadFromStream(&stream);
    } catch (const Exception&) {
        return 0;
    }
    if (SmallEnoughToDraw(&bitmap)) DrawOnBitmap(&bitmap);
    return 0;
}
