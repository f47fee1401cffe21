#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "base/Streams.h"
#include "catalogue/ThumbCache.h"
#include "graphics/Bitmap.h"
#include "graphics/Jpeg.h"
#include "tests/support/CacheRecords.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/TempFolder.h"

// A JPEG file image of a small picture, padded with a comment segment to
// exactly `size` bytes when size is given.
inline TBytes JpegBytes(int size = 0)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetSize(16, 12);
    for (int y = 0; y < 12; ++y) {
        auto* row = static_cast<uint8_t*>(bitmap->ScanLine(y));
        for (int x = 0; x < 16; ++x) {  // red, then black
            row[3 * x] = row[3 * x + 1] = 0;
            row[3 * x + 2] = x < 8 ? 255 : 0;
        }
    }
    TBytes bytes = JpegFileBytes(bitmap.get());
    if (size > 0) {
        const int payload = size - static_cast<int>(bytes.size()) - 4;
        if (payload < 0 || payload > 65533) throw std::logic_error("cannot pad the JPEG to that size");
        TBytes comment = {0xFF, 0xFE, uint8_t((payload + 2) >> 8), uint8_t(payload + 2)};
        comment.resize(comment.size() + payload, 'x');
        bytes.insert(bytes.begin() + 2, comment.begin(), comment.end());
    }
    return bytes;
}

inline TJPEGImage* NewJpeg(const TBytes& bytes)
{
    auto jpeg = std::make_unique<TJPEGImage>();
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
    jpeg->LoadFromStream(&stream);
    return jpeg.release();
}

// A folder of its own with CacheFileName in it, an empty ThumbList, and
// everything released afterwards.
class CacheTest : public testing::Test {
protected:
    void SetUp() override
    {
        UseFolderIn(TempFolder::DefaultParent());
        ThumbList = new TList;
    }
    void TearDown() override
    {
        CloseCacheStream(CacheStream);
        for (int i = 0; i < ThumbList->Count(); ++i) FreeRecord(static_cast<TInfoList*>(ThumbList->Items(i)));
        delete ThumbList;
        ThumbList = nullptr;
        FreeRetiredRecords();
        FTempFolder.reset();
    }

    // A fresh folder under `parent` for the test, in place of the one before.
    void UseFolderIn(const String& parent)
    {
        FTempFolder = std::make_unique<TempFolder>(parent);
        Folder = FTempFolder->Path();
        CacheFileName = *FTempFolder / "cache.dat";
    }

    TInfoList* Record(int index) const { return static_cast<TInfoList*>(ThumbList->Items(index)); }

    String Folder;

private:
    std::unique_ptr<TempFolder> FTempFolder;
};
