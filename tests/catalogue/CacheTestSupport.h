#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ftw.h>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <vector>

#include "base/Streams.h"
#include "catalogue/ThumbCache.h"
#include "graphics/Bitmap.h"
#include "graphics/Jpeg.h"

using TBytes = std::vector<uint8_t>;

// Read past the lock, while CacheStream may hold the file.
inline TBytes FileContents(const String& fileName)
{
    std::ifstream file(fileName, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void SetFileContents(const String& fileName, const TBytes& bytes)
{
    TFileStream file(fileName, fmCreate);
    if (!bytes.empty()) file.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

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
    TJPEGImage jpeg;
    jpeg.Assign(bitmap.get());
    TMemoryStream stream;
    jpeg.SaveToStream(&stream);
    TBytes bytes(stream.Memory(), stream.Memory() + stream.Size());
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

inline void PutInt32(TBytes& bytes, int32_t value)
{
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(uint32_t(value) >> (8 * i)));
}

inline int32_t GetInt32(const TBytes& bytes, size_t at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(bytes.at(at + i)) << (8 * i);
    return static_cast<int32_t>(v);
}

// A cache record laid out by hand, field by field.
struct TRawRecord {
    String Name;
    TBytes Jpeg;
    int32_t SizeKB = 0;
    double Modified = 0;

    int32_t Length() const { return static_cast<int32_t>(25 + Name.size() + Jpeg.size()); }
    TBytes Bytes() const
    {
        TBytes b;
        PutInt32(b, Length());
        PutInt32(b, static_cast<int32_t>(Name.size()));
        b.insert(b.end(), Name.begin(), Name.end());
        b.push_back(0);
        PutInt32(b, static_cast<int32_t>(Jpeg.size()));
        b.insert(b.end(), Jpeg.begin(), Jpeg.end());
        PutInt32(b, SizeKB);
        uint64_t v;
        std::memcpy(&v, &Modified, 8);
        for (int i = 0; i < 8; ++i) b.push_back(uint8_t(v >> (8 * i)));
        return b;
    }
};

// A folder of its own with CacheFileName in it, an empty ThumbList, and
// everything released afterwards.
class CacheTest : public testing::Test {
protected:
    void SetUp() override
    {
        String pattern = "/tmp/catalogue_tests.XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Folder = pattern;
        CacheFileName = Folder + "/cache.dat";
        ThumbList = new TList;
    }
    void TearDown() override
    {
        CloseCacheStream(CacheStream);
        for (int i = 0; i < ThumbList->Count(); ++i) FreeRecord(static_cast<TInfoList*>(ThumbList->Items(i)));
        delete ThumbList;
        ThumbList = nullptr;
        FreeRetiredRecords();
        nftw(Folder.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); },
             16, FTW_DEPTH | FTW_PHYS);
    }

    TInfoList* Record(int index) const { return static_cast<TInfoList*>(ThumbList->Items(index)); }

    String Folder;
};
