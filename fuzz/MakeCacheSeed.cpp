// Writes a small valid cache.dat to seed the cache file fuzzer: three records
// with thumbnails made from plain bitmaps.
#include <cstdio>
#include <memory>

#include "catalogue/ThumbCache.h"
#include "graphics/Bitmap.h"
#include "graphics/Jpeg.h"

// Writes three cache records to the file named by its one argument, from solid-coloured 24-bit
// bitmaps of 8 x 6, 12 x 8 and 16 x 10 pixels filled with a gradient. The names are a.jpg,
// picture.png and an empty name, with sizes of 0, 3 and 6 KB and dates of 46000.5, 46001.5 and
// 46002.5 days. A wrong argument count exits with 2; a class-library exception prints its message
// and exits with 1.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <cache file to write>\n", argv[0]);
        return 2;
    }
    try {
        TFileStream stream(argv[1], fmCreate);
        const char* names[] = {"a.jpg", "picture.png", ""};
        for (int i = 0; i < 3; ++i) {
            TBitmap bitmap;
            bitmap.SetPixelFormat(pf24bit);
            bitmap.SetSize(8 + 4 * i, 6 + 2 * i);
            for (int y = 0; y < bitmap.Height(); ++y) {
                auto* row = static_cast<uint8_t*>(bitmap.ScanLine(y));
                for (int x = 0; x < 3 * bitmap.Width(); ++x) row[x] = static_cast<uint8_t>(x * 40 + y * 9 + i);
            }
            TJPEGImage jpeg;
            jpeg.Assign(&bitmap);
            const String name = names[i];
            int32_t recordLength = 0;
            const int32_t nameLength = static_cast<int32_t>(name.size());
            const int32_t sizeKB = 3 * i;
            const TDateTime modified(46000.5 + i);
            WriteCacheRecord(&stream, recordLength, nameLength, name, &jpeg, sizeKB, modified);
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}
