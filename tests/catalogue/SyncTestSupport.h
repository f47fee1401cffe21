#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "CacheTestSupport.h"
#include "base/FileSystem.h"
#include "base/Lists.h"
#include "base/SysUtils.h"
#include "catalogue/CacheSync.h"
#include "catalogue/FolderScan.h"
#include "catalogue/Thumbnails.h"
#include "graphics/Bitmap.h"
#include "graphics/EmfRecords.h"
#include "tests/support/FileTimes.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/PaintedBitmap.h"

// A 24-bit picture whose pixels depend on their place and on `seed`, so that
// files of equal size still differ.
inline std::unique_ptr<TBitmap> PatternBitmap(int width, int height, int seed = 0)
{
    return MakeBitmap(width, height, [seed](int x, int y) {
        return RGB(uint8_t((x + y) * 3 + seed), uint8_t(y * 5 + seed * 90), uint8_t(x * 7 + seed * 40));
    });
}

inline void WriteImage(const String& path, TImageKind kind, int width = 24, int height = 16, int seed = 0)
{
    SaveImage(PatternBitmap(width, height, seed).get(), path, kind);
}

// A metafile that paints a black rectangle over the left half of its frame.
inline TBytes HalfPaintedMetafile(int width, int height)
{
    TBytes b;
    auto word = [&b](uint32_t w) { PutInt32(b, int32_t(w)); };
    for (uint32_t w : {uint32_t(EMR_HEADER),
                       108u,
                       0u,
                       0u,
                       uint32_t(width - 1),
                       uint32_t(height - 1),
                       0u,
                       0u,
                       uint32_t(width * 10 - 1),
                       uint32_t(height * 10 - 1),
                       ENHMETA_SIGNATURE,
                       0x10000u,
                       0u,
                       5u,
                       0u,
                       0u,
                       0u,
                       0u,
                       1000u,
                       1000u,
                       100u,
                       100u,
                       0u,
                       0u,
                       0u,
                       100000u,
                       100000u})
        word(w);
    for (uint32_t stock : {4u, 8u}) {  // black brush, no pen
        word(EMR_SELECTOBJECT), word(12), word(ENHMETA_STOCK_OBJECT | stock);
    }
    word(EMR_RECTANGLE), word(24), word(0), word(0), word(uint32_t(width / 2)), word(uint32_t(height));
    word(EMR_EOF), word(20), word(0), word(16), word(20);
    const uint32_t size = uint32_t(b.size());
    for (int i = 0; i < 4; ++i) b[48 + i] = uint8_t(size >> (8 * i));
    return b;
}

// Seconds since the epoch of a local calendar time, in the zone now in force.
inline time_t LocalTime(int year, int month, int day, int hour, int min, int sec)
{
    struct tm fields = {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = min;
    fields.tm_sec = sec;
    fields.tm_isdst = -1;
    return mktime(&fields);
}

// Holds a folder listing's describing thread at its first report, when the
// list's start is described and its end is not yet, until released: a test
// changes the folder meanwhile. The listing waits for its thread as it goes,
// so nothing may leave the test between the two.
class TDescriptionGate {
public:
    std::function<void()> Callback()
    {
        return [this] {
            std::unique_lock<std::mutex> lock(FLock);
            if (FHeld) return;
            FHeld = true;
            FChanged.notify_all();
            FChanged.wait(lock, [this] { return FReleased; });
        };
    }
    void WaitUntilHeld()
    {
        std::unique_lock<std::mutex> lock(FLock);
        FChanged.wait(lock, [this] { return FHeld; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(FLock);
        FReleased = true;
        FChanged.notify_all();
    }

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    bool FHeld = false;
    bool FReleased = false;
};

// The catalogue globals of a whole load: a folder of images with cache.dat
// in it, FolderFiles and ThumbSize 120. The current directory comes back
// afterwards.
class SyncTest : public CacheTest {
protected:
    void SetUp() override
    {
        CacheTest::SetUp();
        ThumbSize = 120;
        AbortLoad = false;
        FolderFiles = new TStringList;
        FSavedDir = GetCurrentDir();
    }
    void TearDown() override
    {
        SetCurrentDir(FSavedDir);
        delete FolderFiles;
        FolderFiles = nullptr;
        AbortLoad = false;
        CacheTest::TearDown();
    }

    String PathOf(const String& name) const { return Folder + "/" + name; }

    // Images of the given names in the format their extension names, each
    // with its own content and a time of its own, one second apart.
    void WriteImages(const std::vector<String>& names)
    {
        for (size_t i = 0; i < names.size(); ++i) {
            WriteImage(PathOf(names[i]), ImageKindOfName(names[i]), 24, 16, int(i));
            SetModified(PathOf(names[i]), BaseTime + time_t(i));
        }
    }

    // A load without a valid cache: scan, then build.
    bool ScanAndBuild()
    {
        ScanFolder(Folder);
        return BuildCache();
    }

    // A load with a valid cache, as the Load command runs it. Returns what
    // RemoveStaleEntries said.
    bool Synchronise()
    {
        LoadCache();
        ScanFolder(Folder);
        const bool removed = RemoveStaleEntries();
        if (removed) LoadCache();
        AppendNewFiles();
        return removed;
    }

    std::vector<String> ListedNames() const
    {
        std::vector<String> names;
        for (int i = 0; i < FolderFiles->Count(); ++i) names.push_back(FolderFiles->Strings(i));
        return names;
    }

    std::vector<String> RecordNames() const
    {
        std::vector<String> names;
        for (int i = 0; i < ThumbList->Count(); ++i) names.push_back(Record(i)->FileName);
        return names;
    }

    // The names of the records in cache.dat, read afresh.
    std::vector<String> CachedNames()
    {
        LoadCache();
        CloseCacheStream(CacheStream);
        return RecordNames();
    }

    TBytes CacheBytes() const { return ReadFileBytes<TBytes>(CacheFileName); }

    const time_t BaseTime = LocalTime(2021, 6, 1, 10, 0, 0);

private:
    String FSavedDir;
};
