/*
 * Makes the benchmarks' inputs: photo-like bitmaps that depend only on their seed, a temporary
 * folder that is removed with everything in it, and corpora of numbered JPEG, PNG or BMP files.
 * WriteCorpus seeds picture i with i + 1 and dates it CorpusBaseTime + i, so the same call always
 * gives the same pixels and file times. TCatalogueSession points the catalogue globals at one
 * folder's cache.dat. On destruction it closes the cache stream, retires and frees the records,
 * and only then deletes the lists.
 */
#include "BenchCorpus.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <stdexcept>
#include <sys/stat.h>

#include "base/Lists.h"
#include "catalogue/FolderScan.h"
#include "catalogue/ThumbCache.h"
#include "graphics/Bitmap.h"
#include "graphics/Canvas.h"
#include "graphics/Jpeg.h"
#include "png/PNGImage.h"

namespace {

// xorshift32: fast, and the same on every machine.
struct TNoise {
    uint32_t State;
    uint32_t Next()
    {
        State ^= State << 13;
        State ^= State >> 17;
        State ^= State << 5;
        return State;
    }
};

// Keeps a channel in 0..255, so -5 becomes 0 and 300 becomes 255.
uint8_t Clamp(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

String Numbered(const String& prefix, int index, const char* ext)
{
    char buffer[16];
    // Pads the index to five digits: 42 gives "00042", so "photo", 42 and ".jpg" give
    // "photo00042.jpg".
    std::snprintf(buffer, sizeof buffer, "%05d", index);
    return prefix + buffer + ext;
}

}  // namespace

std::unique_ptr<TBitmap> PhotoBitmap(int width, int height, unsigned seed)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetSize(width, height);
    // Seed 1 starts the generator at 2654435762.
    TNoise noise{seed * 2654435761u + 1};
    // Gives a tint in 0..96, so seed 100 gives 3.
    const int tint = int(seed % 97);
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<uint8_t*>(bitmap->ScanLine(y));
        for (int x = 0; x < width; ++x) {
            // The grain is in -8..8 and is shared by all three channels of a pixel.
            const int grain = int(noise.Next() % 17) - 8;
            // Three bytes per pixel, each a gradient across the picture plus tint and grain; at x
            // = width / 2 the first byte is about 100 + tint.
            row[3 * x] = Clamp(x * 200 / width + tint + grain);
            row[3 * x + 1] = Clamp(y * 180 / height + 40 + grain);
            row[3 * x + 2] = Clamp((x + y) * 160 / (width + height) + 60 - tint / 2 + grain);
        }
    }
    TCanvas* canvas = bitmap->Canvas();
    canvas->Pen()->SetStyle(psClear);
    for (int i = 0; i < 6; ++i) {
        canvas->Brush()->SetColor(TColor(noise.Next() & 0xFFFFFF));
        const int x = int(noise.Next() % unsigned(width)), y = int(noise.Next() % unsigned(height));
        // The radius is at least width / 12; for a width of 4000 it is 333 plus up to 500.
        const int r = width / 12 + int(noise.Next() % unsigned(width / 8 + 1));
        // Even shapes are circles and odd ones rectangles half as tall as they are wide.
        if (i % 2 == 0)
            canvas->Ellipse(x - r, y - r, x + r, y + r);
        else
            canvas->Rectangle(x - r, y - r / 2, x + r, y + r / 2);
    }
    return bitmap;
}

TTempFolder::TTempFolder()
{
    String pattern = "/tmp/catalogue_bench.XXXXXX";
    // mkdtemp fills in the XXXXXX in place, so it needs the writable buffer of a copy.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    FPath = pattern;
}

TTempFolder::~TTempFolder()
{
    // FTW_DEPTH visits a folder's contents before the folder, so remove() finds each folder empty;
    // FTW_PHYS removes links without following them.
    nftw(
        FPath.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

void SetFileTime(const String& path, long seconds)
{
    // The access time and the modification time are set to the same second.
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) throw std::runtime_error("cannot date " + path);
}

std::vector<String> WriteCorpus(const TTempFolder& folder, const String& prefix, TCorpusFormat format, int count,
                                int width, int height)
{
    return WriteCorpus(folder.Path(), prefix, format, count, width, height);
}

std::vector<String> WriteCorpus(const String& folder, const String& prefix, TCorpusFormat format, int count, int width,
                                int height)
{
    // Indexed by the order of TCorpusFormat: Jpeg, Png, Bmp.
    static const char* const extensions[] = {".jpg", ".png", ".bmp"};
    std::vector<String> names;
    for (int i = 0; i < count; ++i) {
        const String name = Numbered(prefix, i, extensions[int(format)]);
        const String path = folder + "/" + name;
        std::unique_ptr<TBitmap> bitmap = PhotoBitmap(width, height, unsigned(i + 1));
        switch (format) {
        case TCorpusFormat::Jpeg: {
            TJPEGImage jpeg;  // quality 90, as every new image
            jpeg.Assign(bitmap.get());
            jpeg.SaveToFile(path);
            break;
        }
        case TCorpusFormat::Png: {
            TPNGImage png;
            png.Assign(bitmap.get());
            png.SaveToFile(path);
            break;
        }
        case TCorpusFormat::Bmp: bitmap->SaveToFile(path); break;
        }
        // Dated after saving, since the write would otherwise set the time to now.
        SetFileTime(path, CorpusBaseTime + i);
        names.push_back(name);
    }
    return names;
}

TCatalogueSession::TCatalogueSession(const TTempFolder& folder)
{
    ThumbSize = 120;
    CacheFileName = folder.PathOf("cache.dat");
    ThumbList = new TList;
    FolderFiles = new TStringList;
    AbortLoad = false;
}

TCatalogueSession::~TCatalogueSession()
{
    // The stream is closed and the records are freed before the lists that hold them go.
    CloseCacheStream(CacheStream);
    RetireAllRecords();
    FreeRetiredRecords();
    delete ThumbList;
    ThumbList = nullptr;
    delete FolderFiles;
    FolderFiles = nullptr;
}
