// TThumbnailMaker::Make over a file of arbitrary bytes, as a build makes the
// thumbnails of a folder: one maker for the files a worker thread takes
// (JPEG, PNG, BMP) and one for those the main thread takes (metafiles), each
// kept from one input to the next, so that its working bitmaps are reused at
// other sizes and formats. The file's extension follows its signature.
// Damaged data must raise one of the class library's exceptions, and a kept
// maker must give what a fresh one gives: the same thumbnail bytes and size,
// or the same error.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "base/Exceptions.h"
#include "base/Streams.h"
#include "catalogue/ThumbnailMaker.h"
#include "fuzz/FuzzSupport.h"
#include "graphics/Jpeg.h"
#include "graphics/Metafile.h"

namespace {

constexpr int ThumbSize = 120;

// A metafile is played at its full frame before it is shrunk, and filling
// complex paths over millions of pixels takes seconds without being wrong;
// larger frames are left to the metafile fuzzer, which plays at 120 x 120.
constexpr int64_t MaxMetafilePixels = int64_t(1024) * 1024;

uint32_t Little32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint32_t Big32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
uint64_t Side(int32_t v) { return v < 0 ? uint64_t(-int64_t(v)) : uint64_t(v); }

bool Begins(const uint8_t* data, size_t size, const char* signature, size_t length)
{
    return size >= length && std::equal(signature, signature + length, reinterpret_cast<const char*>(data));
}

// The extension a folder would give a file of these bytes: that of its
// format's signature; bytes of no format get one by their length, so that
// every reader sees them.
const char* ExtensionFor(const uint8_t* data, size_t size)
{
    if (Begins(data, size, "\xFF\xD8", 2)) return ".jpg";
    if (Begins(data, size, "\x89PNG", 4)) return ".png";
    if (Begins(data, size, "BM", 2)) return ".bmp";
    if (size >= 44 && Little32(data) == 1 && Little32(data + 40) == 0x464D4520) return ".emf";
    static const char* const any[] = {".jpg", ".png", ".bmp", ".emf"};
    return any[size % 4];
}

// The pixels of the picture the maker would build, from the header; 0 when
// the header cannot be read (the maker refuses such files).
uint64_t DeclaredPixels(const String& extension, const uint8_t* data, size_t size)
{
    if (extension == ".png")  // IHDR comes first: width, height big-endian
        return size >= 24 ? uint64_t(Big32(data + 16)) * Big32(data + 20) : 0;
    if (extension == ".bmp") {
        if (size < 26) return 0;
        if (Little32(data + 14) == 12)  // OS/2 1.x: 16-bit sides
            return uint64_t(data[18] | data[19] << 8) * uint64_t(data[20] | data[21] << 8);
        return Side(int32_t(Little32(data + 18))) * Side(int32_t(Little32(data + 22)));
    }
    TMemoryStream stream;
    FillStream(stream, data, size);
    std::unique_ptr<TGraphic> graphic(extension == ".jpg" ? static_cast<TGraphic*>(new TJPEGImage) : new TMetafile);
    try {
        graphic->LoadFromStream(&stream);  // a JPEG's header only
    } catch (const Exception&) {
        return 0;
    }
    return Side(graphic->Width()) * Side(graphic->Height());
}

// The thumbnail's bytes and size, or the error's message.
String Outcome(TThumbnailMaker& maker, const String& fileName)
{
    try {
        const TThumbnail thumbnail = maker.Make(fileName);
        return String(thumbnail.Jpeg.begin(), thumbnail.Jpeg.end()) + " " + std::to_string(thumbnail.SizeKB);
    } catch (const Exception& e) {
        return "error: " + e.Message();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TThumbnailMaker worker(ThumbSize);
    static TThumbnailMaker mainThread(ThumbSize);

    const String extension = ExtensionFor(data, size);
    const uint64_t pixels = DeclaredPixels(extension, data, size);
    if (pixels > uint64_t(extension == ".emf" ? MaxMetafilePixels : MaxFuzzPixels)) return 0;
    const String fileName = ScratchFolder() + "/input" + extension;
    std::ofstream(fileName, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    TThumbnailMaker& kept = MadeOnMainThread(fileName) ? mainThread : worker;
    const String made = Outcome(kept, fileName);
    TThumbnailMaker fresh(ThumbSize);
    if (Outcome(fresh, fileName) != made) {
        std::fprintf(stderr, "thumbnail: a kept maker made %s differently from a fresh one\n", fileName.c_str());
        std::abort();
    }
    return 0;
}
