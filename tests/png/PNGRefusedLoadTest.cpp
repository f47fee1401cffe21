// A refused load leaves the image as it was: the same bitmap object with its
// size, pixel format, palette and pixels, and the interlace flag that a save
// uses; an image that held no picture still holds none.
#include <gtest/gtest.h>

#include "PngTestSupport.h"
#include "graphics/Graphic.h"
#include "png/PNGImage.h"

using namespace PngTestSupport;

namespace {

struct TImageState {
    TBitmap* Bitmap = nullptr;
    int Width = 0;
    int Height = 0;
    TPixelFormat Format = pfDevice;
    std::vector<Rgb> Palette;
    std::vector<Rgb> Pixels;
    char SavedInterlace = 0;  // the IHDR byte of the image saved again
};

// Pixels, palette and a saved copy are taken only when the bitmap's size is
// the expected one: a bitmap left at a claimed size can be huge.
TImageState StateOf(TPNGImage& image, const TImageState* expected = nullptr)
{
    TImageState state;
    state.Bitmap = image.GetBitmap();
    if (!state.Bitmap) return state;
    state.Width = state.Bitmap->Width();
    state.Height = state.Bitmap->Height();
    state.Format = state.Bitmap->PixelFormat();
    if (expected && (state.Width != expected->Width || state.Height != expected->Height)) return state;
    if (HPALETTE palette = state.Bitmap->Palette()) {
        std::vector<PALETTEENTRY> entries(GetPaletteEntries(palette, 0, 0, nullptr));
        GetPaletteEntries(palette, 0, static_cast<unsigned>(entries.size()), entries.data());
        for (const PALETTEENTRY& entry : entries) state.Palette.push_back({entry.peRed, entry.peGreen, entry.peBlue});
    }
    state.Pixels = BitmapPixels(*state.Bitmap);
    TMemoryStream saved;
    image.SaveToStream(&saved);
    const std::optional<Chunk> header = FindChunk(ParseChunks(Contents(saved)), "IHDR");
    state.SavedInterlace = header ? header->Data[12] : '?';
    return state;
}

void ExpectSameState(const TImageState& after, const TImageState& before)
{
    EXPECT_EQ(after.Bitmap, before.Bitmap);
    ASSERT_EQ(after.Width, before.Width);
    ASSERT_EQ(after.Height, before.Height);
    EXPECT_EQ(after.Format, before.Format);
    EXPECT_EQ(after.Palette, before.Palette);
    EXPECT_TRUE(SamePixels(after.Pixels, before.Pixels, before.Width));
    EXPECT_EQ(after.SavedInterlace, before.SavedInterlace);
}

// A test file with one bit of a chunk's CRC flipped, or cut off halfway
// through the chunk's data.
String WithBadCrc(const String& file, const String& chunk)
{
    String bytes = ReadFileBytes(TestData(file));
    const size_t type = bytes.find(chunk);
    bytes[type + 4 + BigEndian(bytes, type - 4)] ^= 0x01;
    return bytes;
}

String CutHalfwayThrough(const String& file, const String& chunk)
{
    const String bytes = ReadFileBytes(TestData(file));
    const size_t type = bytes.find(chunk);
    return bytes.substr(0, type + 4 + BigEndian(bytes, type - 4) / 2);
}

struct TRefusedLoad {
    const char* What;
    String Bytes;
};

std::vector<TRefusedLoad> RefusedLoads()
{
    // A readable 32 x 32 grey picture: its pixel memory is taken, and partly
    // filled, before the errors in its image data.
    const String grey = "pngsuite/basn0g04.png";
    String badSignature = ReadFileBytes(TestData(grey));
    badSignature[1] = 'Q';
    String palette48x8 = MakePng(48, 8, 1, 3, String(4, '\0'));
    palette48x8.insert(Signature.size() + 25, MakeChunk("PLTE", String(6, '\x7f')));
    return {
        {"16-bit RGB", ReadFileBytes(TestData("pngsuite/basn2c16.png"))},
        {"16-bit RGBA", ReadFileBytes(TestData("pngsuite/basn6a16.png"))},
        {"1-bit palette", ReadFileBytes(TestData("pngsuite/basn3p01.png"))},
        {"2-bit palette", ReadFileBytes(TestData("pngsuite/basn3p02.png"))},
        {"2-bit grey", ReadFileBytes(TestData("pngsuite/basn0g02.png"))},
        {"16-bit RGB of 40 x 24", MakePng(40, 24, 16, 2, String(4, '\0'))},
        {"1-bit palette of 48 x 8", palette48x8},
        {"8-bit RGB of 60000 x 60000", MakePng(60000, 60000, 8, 2, String(4, '\0'))},
        {"a wrong signature", badSignature},
        {"a bad IHDR CRC", WithBadCrc(grey, "IHDR")},
        {"image data cut halfway", CutHalfwayThrough(grey, "IDAT")},
        {"a bad IDAT CRC", WithBadCrc(grey, "IDAT")},
    };
}

TEST(PngRefusedLoad, LeavesTheImageAsItWas)
{
    // A fresh image, an interlaced 8-bit palette picture and a 24-bit one.
    for (const char* earlier : {"", "pngsuite/basi3p08.png", "pngsuite/basn2c08.png"}) {
        for (const TRefusedLoad& load : RefusedLoads()) {
            SCOPED_TRACE(String(load.What) + " after " + (*earlier ? earlier : "nothing"));
            TPNGImage image;
            if (*earlier) image.LoadFromFile(TestData(earlier));
            const TImageState before = StateOf(image);
            TMemoryStream stream;
            Fill(stream, load.Bytes);
            EXPECT_THROW(image.LoadFromStream(&stream), EInvalidGraphic);
            ExpectSameState(StateOf(image, &before), before);
        }
    }
}

}  // namespace
