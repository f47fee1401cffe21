// LoadCache over a cache.dat of arbitrary bytes, set up as the main window
// leaves it: CacheStream open read/write, ThumbList empty. LoadCache must
// never fail; it keeps the whole records before any damage and cuts the file
// back to them, so that the file then reads back whole and unchanged.
// Every thumbnail it accepts is then decoded as the grid draws it: damaged
// data may only raise the JPEG error. The records whose thumbnail fails, or
// was cut short, are cut out of the file as the grid does, and the others
// must read back unchanged.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <vector>

#include "catalogue/ThumbCache.h"
#include "fuzz/FuzzSupport.h"
#include "graphics/Bitmap.h"
#include "graphics/Graphic.h"
#include "graphics/Jpeg.h"

namespace {

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "cache file: %s\n", what);
    std::abort();
}

int64_t FileSize(const String& fileName)
{
    struct stat status {};
    if (stat(fileName.c_str(), &status) != 0) Fail("cache.dat is gone");
    return status.st_size;
}

TInfoList* Record(int index) { return static_cast<TInfoList*>(ThumbList->Items(index)); }

struct TRecordFacts {
    int32_t RecordLength;
    String FileName;
    int32_t SizeKB;
    uint64_t Modified;  // the stored bits, so that NaNs compare too
    int Width;
    int Height;
    bool operator==(const TRecordFacts& o) const
    {
        return RecordLength == o.RecordLength && FileName == o.FileName && SizeKB == o.SizeKB &&
               Modified == o.Modified && Width == o.Width && Height == o.Height;
    }
};

std::vector<TRecordFacts> LoadedRecords()
{
    std::vector<TRecordFacts> facts;
    int64_t total = 0;
    for (int i = 0; i < ThumbList->Count(); ++i) {
        const TInfoList* r = Record(i);
        if (!r->Jpeg) Fail("a record without its thumbnail");
        if (r->NameLength != static_cast<int32_t>(r->FileName.size())) Fail("a name of the wrong length");
        uint64_t modified;
        std::memcpy(&modified, &r->Modified.Val, 8);
        facts.push_back({r->RecordLength, r->FileName, r->SizeKB, modified, r->Jpeg->Width(), r->Jpeg->Height()});
        total += r->RecordLength;
    }
    if (total != FileSize(CacheFileName)) Fail("the records do not add up to the file");
    if (!CacheStream || CacheStream->Position() != CacheStream->Size()) Fail("the stream is not at the end");
    return facts;
}

// The records whose thumbnail the grid would take for damaged.
std::vector<TInfoList*> DamagedRecords()
{
    std::vector<TInfoList*> damaged;
    TBitmap bitmap;
    for (int i = 0; i < ThumbList->Count(); ++i) {
        TInfoList* r = Record(i);
        r->Jpeg->SetPerformance(jpBestSpeed);
        bool decodes = true;
        try {
            r->Jpeg->DecodeInto(&bitmap);
        } catch (const EInvalidGraphic&) {
            decodes = false;
        }
        if (!decodes || !ThumbnailWhole(r)) damaged.push_back(r);
    }
    return damaged;
}

std::vector<TRecordFacts> Without(const std::vector<TRecordFacts>& facts, const std::vector<TInfoList*>& damaged)
{
    std::vector<TRecordFacts> kept;
    size_t next = 0;
    for (int i = 0; i < ThumbList->Count(); ++i) {
        if (next < damaged.size() && Record(i) == damaged[next])
            ++next;
        else
            kept.push_back(facts[static_cast<size_t>(i)]);
    }
    return kept;
}

void ReleaseCatalogue()
{
    CloseCacheStream(CacheStream);
    for (int i = 0; i < ThumbList->Count(); ++i) FreeRecord(Record(i));
    ThumbList->Clear();
    FreeRetiredRecords();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!ThumbList) {
        CacheFileName = ScratchFolder() + "/cache.dat";
        ThumbSize = 120;
        ThumbList = new TList;
    }
    std::ofstream(CacheFileName, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    CacheStream = new TFileStream(CacheFileName, fmOpenReadWrite | fmShareCompat);

    LoadCache();
    const std::vector<TRecordFacts> first = LoadedRecords();
    const int64_t keptSize = FileSize(CacheFileName);
    LoadCache();
    if (FileSize(CacheFileName) != keptSize) Fail("the kept records did not read back whole");
    if (LoadedRecords() != first) Fail("the records read back differently");

    const std::vector<TInfoList*> damaged = DamagedRecords();
    const std::vector<TRecordFacts> kept = Without(first, damaged);
    RemoveCacheRecords(damaged);
    if (ThumbList->Count() != static_cast<int>(kept.size())) Fail("a damaged record stayed in the catalogue");
    LoadCache();
    if (LoadedRecords() != kept) Fail("the records around the damaged ones read back differently");

    ReleaseCatalogue();
    return 0;
}
