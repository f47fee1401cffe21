// libpng out of memory. This program defines png_create_read_struct and
// png_create_write_struct itself: they make the structures as libpng's own
// do, with libpng's allocator, or while a TRefusedPngMemory lives with one
// that refuses every allocation from a chosen one on (0 is the png
// structure, 1 its info structure). Every refusal must end the read or write
// in an exception, never in an abort, a leak or a changed image.
#include <cstdlib>

#include <png.h>

#include <gtest/gtest.h>

#include "PngTestSupport.h"
#include "base/Exceptions.h"
#include "graphics/Graphic.h"
#include "png/PNGImage.h"

using namespace PngTestSupport;

namespace {

class TRefusedPngMemory {
public:
    explicit TRefusedPngMemory(int first) : FFirst(first) { Active = this; }
    ~TRefusedPngMemory() { Active = nullptr; }
    TRefusedPngMemory(const TRefusedPngMemory&) = delete;
    TRefusedPngMemory& operator=(const TRefusedPngMemory&) = delete;

    static png_voidp Allocate(png_structp png, png_alloc_size_t size)
    {
        auto* self = static_cast<TRefusedPngMemory*>(png_get_mem_ptr(png));
        return self->FMade++ < self->FFirst ? std::malloc(size) : nullptr;
    }
    static void Free(png_structp, png_voidp block) { std::free(block); }

    static TRefusedPngMemory* Active;

private:
    int FFirst;
    int FMade = 0;
};

TRefusedPngMemory* TRefusedPngMemory::Active = nullptr;

}  // namespace

png_structp png_create_read_struct(png_const_charp version, png_voidp errorPtr, png_error_ptr errorFn,
                                   png_error_ptr warningFn)
{
    TRefusedPngMemory* refused = TRefusedPngMemory::Active;
    return png_create_read_struct_2(version, errorPtr, errorFn, warningFn, refused,
                                    refused ? TRefusedPngMemory::Allocate : nullptr,
                                    refused ? TRefusedPngMemory::Free : nullptr);
}

png_structp png_create_write_struct(png_const_charp version, png_voidp errorPtr, png_error_ptr errorFn,
                                    png_error_ptr warningFn)
{
    TRefusedPngMemory* refused = TRefusedPngMemory::Active;
    return png_create_write_struct_2(version, errorPtr, errorFn, warningFn, refused,
                                     refused ? TRefusedPngMemory::Allocate : nullptr,
                                     refused ? TRefusedPngMemory::Free : nullptr);
}

namespace {

const char* const Interlaced = "pngsuite/basi3p08.png";
const char* const Earlier = "pngsuite/basn2c08.png";

// How a load or save ended.
enum class TEnd { Done, OutOfMemory, InvalidGraphic };

const char* ToString(TEnd end)
{
    switch (end) {
    case TEnd::Done: return "done";
    case TEnd::OutOfMemory: return "EOutOfMemory";
    case TEnd::InvalidGraphic: return "EInvalidGraphic";
    }
    return "";
}

template <typename Action>
TEnd EndOf(Action action)
{
    try {
        action();
    } catch (const EOutOfMemory&) {
        return TEnd::OutOfMemory;
    } catch (const EInvalidGraphic&) {
        return TEnd::InvalidGraphic;
    }
    return TEnd::Done;
}

// Refuses libpng's allocations from the first on, then from the second, and
// so on until the action gets through; gives how each attempt ended.
template <typename Action>
std::vector<TEnd> EndsWithAllocationsRefused(Action action)
{
    std::vector<TEnd> ends;
    while (ends.size() < 200 && (ends.empty() || ends.back() != TEnd::Done)) {
        const TRefusedPngMemory refused(static_cast<int>(ends.size()));
        ends.push_back(EndOf(action));
    }
    return ends;
}

// Without its structures libpng can do nothing: EOutOfMemory. Any later
// allocation that fails is one of libpng's errors, EInvalidGraphic.
void ExpectEnds(const std::vector<TEnd>& ends)
{
    ASSERT_GT(ends.size(), 2u);
    EXPECT_EQ(ends.back(), TEnd::Done) << "still refused after " << ends.size() << " allocations";
    EXPECT_EQ(ends[0], TEnd::OutOfMemory) << "without the png structure";
    EXPECT_EQ(ends[1], TEnd::OutOfMemory) << "without the info structure";
    for (size_t i = 0; i + 1 < ends.size(); ++i)
        EXPECT_NE(ends[i], TEnd::Done) << "allocations refused from " << i << " on: " << ToString(ends[i]);
}

TEST(PngOutOfMemory, ReadingEndsInAnExceptionAndLeavesTheImageAlone)
{
    const String png = ReadFileBytes(TestData(Interlaced));
    TPNGImage image;
    image.LoadFromFile(TestData(Earlier));
    const std::vector<Rgb> earlier = BitmapPixels(*image.GetBitmap());
    bool unchanged = true;
    const std::vector<TEnd> ends = EndsWithAllocationsRefused([&] {
        TMemoryStream stream;
        Fill(stream, png);
        try {
            image.LoadFromStream(&stream);
        } catch (...) {
            unchanged =
                unchanged && image.GetBitmap()->PixelFormat() == pf24bit && BitmapPixels(*image.GetBitmap()) == earlier;
            throw;
        }
    });
    ExpectEnds(ends);
    EXPECT_TRUE(unchanged);
    EXPECT_TRUE(SamePixels(BitmapPixels(*image.GetBitmap()), ReferencePixels(TestData(Interlaced)), 32));
}

TEST(PngOutOfMemory, WritingEndsInAnException)
{
    TPNGImage image;
    image.LoadFromFile(TestData(Interlaced));
    String written;
    const std::vector<TEnd> ends = EndsWithAllocationsRefused([&] {
        TMemoryStream stream;
        try {
            image.SaveToStream(&stream);
        } catch (const EOutOfMemory&) {
            // Nothing is written without the structures.
            EXPECT_EQ(stream.Size(), 0);
            throw;
        }
        written = Contents(stream);
    });
    ExpectEnds(ends);
    EXPECT_EQ(ReferencePixelsOfData(written), ReferencePixels(TestData(Interlaced)));
}

}  // namespace
