// TMetafile::LoadFromStream over arbitrary bytes, then playing the metafile
// onto a bitmap. Damaged data must raise one of the class library's
// exceptions; damaged records end the playback.
#include "base/Exceptions.h"
#include "fuzz/FuzzSupport.h"
#include "graphics/Metafile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TMemoryStream stream;
    FillStream(stream, data, size);
    TMetafile metafile;
    try {
        metafile.LoadFromStream(&stream);
        DrawOnBitmap(&metafile);
    } catch (const Exception&) {
    }
    return 0;
}
