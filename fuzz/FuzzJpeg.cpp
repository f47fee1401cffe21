// TJPEGImage::LoadFromStream over arbitrary bytes, then decoding and drawing
// at every scale. Damaged data must raise one of the class library's
// exceptions.
#include "base/Exceptions.h"
#include "fuzz/FuzzSupport.h"
#include "graphics/Jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TMemoryStream stream;
    FillStream(stream, data, size);
    TJPEGImage jpeg;
    try {
        jpeg.LoadFromStream(&stream);
    } catch (const Exception&) {
        return 0;
    }
    if (!SmallEnoughToDraw(&jpeg)) return 0;
    // The panels decode reduced and fast; thumbnails are made at full size.
    const uint8_t choice = data[size - 1];  // a loaded image is never empty
    jpeg.SetPerformance(choice & 1 ? jpBestSpeed : jpBestQuality);
    jpeg.SetPixelFormat(choice & 2 ? jf8Bit : jf24Bit);
    for (TJPEGScale scale : {jsFullSize, jsHalf, jsQuarter, jsEighth}) {
        jpeg.SetScale(scale);
        try {
            DrawOnBitmap(&jpeg);
        } catch (const Exception&) {
            return 0;  // the same data fails at every scale
        }
    }
    return 0;
}
