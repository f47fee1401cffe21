/*
 * Checks the JPEG encoder from the outside. A 64x32 test picture is assigned to a TJPEGImage and
 * saved to bytes. Segments splits those bytes into marker segments up to the first SOS, so the
 * tests can inspect the APP0, SOF and DQT payloads. Round trips through LoadJpegBytes compare
 * decoded pixels with the source within a tolerance. Other tests cover when compression happens,
 * how settings and the global JPEGDefaults reach a new image, copying from another JPEG, and the
 * empty image.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "JpegTestSupport.h"
#include "graphics/Canvas.h"
#include "graphics/Jpeg.h"

namespace {

using TSegments = std::vector<std::pair<uint8_t, std::vector<uint8_t>>>;

// Marker segments of a JPEG stream up to its first SOS, in file order.
TSegments Segments(const std::vector<uint8_t>& bytes)
{
    // Each segment is 0xFF, a marker byte and a big-endian length that counts its own two bytes
    // but not the marker, so the payload runs from i + 4 to i + 2 + length; e.g. FF E0 00 10 at i
    // = 2 gives a 14-byte payload and the next segment at i = 20.
    TSegments segments;
    EXPECT_TRUE(bytes.size() > 4 && bytes[0] == 0xFF && bytes[1] == 0xD8);
    size_t i = 2;
    // Stops at the first byte that is not 0xFF or when fewer than four bytes remain; a length
    // reaching past the end also ends the list, without that segment.
    while (i + 4 <= bytes.size() && bytes[i] == 0xFF) {
        const uint8_t marker = bytes[i + 1];
        const size_t length = size_t(bytes[i + 2]) << 8 | bytes[i + 3];
        if (i + 2 + length > bytes.size()) break;
        segments.emplace_back(marker, std::vector<uint8_t>(bytes.begin() + i + 4, bytes.begin() + i + 2 + length));
        // SOS is kept but is the last entry, since the bytes after it are coded picture data, not
        // segments.
        if (marker == 0xDA) break;
        i += 2 + length;
    }
    return segments;
}

std::vector<std::vector<uint8_t>> Payloads(const TSegments& segments, uint8_t marker)
{
    std::vector<std::vector<uint8_t>> found;
    for (const auto& [m, payload] : segments)
        if (m == marker) found.push_back(payload);
    return found;
}

// The example tables of the JPEG standard (Annex K), in natural order.
const int StandardLuminance[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                   14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                   18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                   49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
const int StandardChrominance[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                     24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                     99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                     99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
// Position in natural order of the k-th coefficient of the zigzag scan, the
// order in which DQT lists them.
const int ZigzagToNatural[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
                                 41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
                                 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// A table scaled to a quality as libjpeg documents it: below 50 the factor is
// 5000 / q percent, from 50 on 200 - 2q percent; values kept in 1..255.
std::vector<uint8_t> ScaledTable(const int (&table)[64], int quality)
{
    // Quality 90 gives 200 - 180 = 20 percent, so the luminance entry 16 becomes (16 * 20 + 50) /
    // 100 = 3; quality 10 would give 500 percent.
    const int percent = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    std::vector<uint8_t> zigzag(64);
    for (int k = 0; k < 64; ++k) {
        // Index k walks the output in zigzag order and fetches the natural-order entry it stands
        // for; adding 50 rounds to the nearest integer.
        const int value = (table[ZigzagToNatural[k]] * percent + 50) / 100;
        // Clamping keeps a large factor from overflowing the byte and keeps small values from
        // reaching 0.
        zigzag[k] = static_cast<uint8_t>(std::clamp(value, 1, 255));
    }
    return zigzag;
}

std::unique_ptr<TBitmap> ColourBlocks()
{
    // Four 16x16 blocks across: red, green, blue, white; black below.
    return MakeBitmap(64, 32, [](int x, int y) {
        // Rows 16..31 are black; above them x / 16 picks one of the four colours, 0..3 for x in
        // 0..63.
        if (y >= 16) return clBlack;
        const TColor colours[] = {clRed, clLime, clBlue, clWhite};
        return colours[x / 16];
    });
}

TEST(JpegEncode, ThumbnailIsBaselineJfifWithQuality90Tables)
{
    TJPEGImage jpeg;
    jpeg.Assign(ColourBlocks().get());
    const std::vector<uint8_t> bytes = SavedBytes(jpeg);
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes[bytes.size() - 2], 0xFF);
    EXPECT_EQ(bytes[bytes.size() - 1], 0xD9);

    const auto segments = Segments(bytes);
    ASSERT_EQ(segments.begin()->first, 0xE0) << "APP0 does not come first";
    const std::vector<uint8_t>& app0 = segments.begin()->second;
    // The explicit length 5 keeps the NUL terminator in the compared text.
    EXPECT_EQ(String(app0.begin(), app0.begin() + 5), String("JFIF\0", 5));
    ASSERT_EQ(Payloads(segments, 0xC0).size(), 1u);  // baseline
    EXPECT_TRUE(Payloads(segments, 0xC2).empty());   // not progressive
    const auto sof = Payloads(segments, 0xC0)[0];
    // In the SOF payload, byte 0 is the sample precision, bytes 1..4 the height and width, and
    // byte 5 the component count.
    EXPECT_EQ(sof[0], 8);  // precision
    EXPECT_EQ(sof[5], 3);  // colour: three components

    // The tables may come in one DQT segment or one each.
    std::map<int, std::vector<uint8_t>> tables;
    // Each table is one byte with the precision in the high nibble and the table id in the low
    // nibble, then 64 zigzag-ordered 8-bit values, 65 bytes in all; the map is keyed by id, so a
    // repeated id overwrites the earlier table.
    for (const auto& dqt : Payloads(segments, 0xDB))
        for (size_t i = 0; i + 65 <= dqt.size(); i += 65) {
            ASSERT_EQ(dqt[i] >> 4, 0) << "16-bit table";
            tables[dqt[i] & 15].assign(dqt.begin() + i + 1, dqt.begin() + i + 65);
        }
    ASSERT_EQ(tables.size(), 2u);
    // Quality 90 is the default, as NewImagesStartFromTheDefaults checks, so both tables must
    // equal the standard ones scaled to 90.
    EXPECT_EQ(tables[0], ScaledTable(StandardLuminance, 90));
    EXPECT_EQ(tables[1], ScaledTable(StandardChrominance, 90));
}

TEST(JpegEncode, RoundTripKeepsColoursInPlace)
{
    auto original = ColourBlocks();
    TJPEGImage jpeg;
    jpeg.Assign(original.get());
    EXPECT_EQ(jpeg.Width(), 64);
    EXPECT_EQ(jpeg.Height(), 32);
    auto loaded = LoadJpegBytes(SavedBytes(jpeg));
    TBitmap* decoded = loaded->Bitmap();
    ASSERT_EQ(decoded->Width(), 64);
    ASSERT_EQ(decoded->Height(), 32);
    // Points at 4, 12, 20 and so on sit 4 pixels inside each 8x8 block, away from the edges where
    // colours meet, and a tolerance of 12 allows for lossy coding.
    for (int y = 4; y < 32; y += 8)
        for (int x = 4; x < 64; x += 8) {
            const TColor want = original->PixelColor(x, y);
            const TColor got = decoded->PixelColor(x, y);
            EXPECT_NEAR(GetRValue(got), GetRValue(want), 12) << x << "," << y;
            EXPECT_NEAR(GetGValue(got), GetGValue(want), 12) << x << "," << y;
            EXPECT_NEAR(GetBValue(got), GetBValue(want), 12) << x << "," << y;
        }
}

TEST(JpegEncode, BitmapOfAnotherFormatIsCompressedAs24Bit)
{
    auto bitmap = ColourBlocks();
    // A 32-bit source must still come out in colour; (8, 8) lies inside the red block, so red
    // stays near 255 and blue near 0.
    bitmap->SetPixelFormat(pf32bit);
    TJPEGImage jpeg;
    jpeg.Assign(bitmap.get());
    auto loaded = LoadJpegBytes(SavedBytes(jpeg));
    const TColor red = loaded->Bitmap()->PixelColor(8, 8);
    EXPECT_GT(GetRValue(red), 240);
    EXPECT_LT(GetBValue(red), 15);
}

TEST(JpegEncode, JPEGNeededCompressesOnceAndDrawsTheCompressedPicture)
{
    TJPEGImage jpeg;
    jpeg.Assign(ColourBlocks().get());
    // JPEGNeeded compresses now. A later quality change must not alter the stored bytes, and a
    // scale change draws from the compressed data at half size, 64 down to 32.
    jpeg.JPEGNeeded();
    const std::vector<uint8_t> first = SavedBytes(jpeg);
    jpeg.SetCompressionQuality(10);  // applies to the next compression only
    EXPECT_EQ(SavedBytes(jpeg), first);
    jpeg.SetScale(jsHalf);
    EXPECT_EQ(jpeg.Bitmap()->Width(), 32);
}

TEST(JpegEncode, SettingsChangeTheStream)
{
    TJPEGImage jpeg;
    // Both settings are made before Assign so they reach the compression: the stream must be
    // progressive (SOF2, 0xC2) with one component.
    jpeg.SetGrayscale(true);
    jpeg.SetProgressiveEncoding(true);
    jpeg.Assign(ColourBlocks().get());
    const auto segments = Segments(SavedBytes(jpeg));
    ASSERT_EQ(Payloads(segments, 0xC2).size(), 1u);
    EXPECT_EQ(Payloads(segments, 0xC2)[0][5], 1);  // one component
}

TEST(JpegEncode, AssignFromJpegCopiesBytesAndSettings)
{
    auto source = LoadJpegBytes(ReadFileBytes<TBytes>(TestData("jpeg/jd_restarts.jpg")));
    // A copy keeps the exact file bytes and the scale, so its bitmap is already at half size, 17
    // pixels wide, and a TBitmap assigned from it takes that scaled picture.
    source->SetScale(jsHalf);
    TJPEGImage copy;
    copy.Assign(source.get());
    EXPECT_EQ(SavedBytes(copy), ReadFileBytes<TBytes>(TestData("jpeg/jd_restarts.jpg")));
    EXPECT_EQ(copy.Scale(), jsHalf);
    EXPECT_EQ(copy.Bitmap()->Width(), 17);

    TBitmap bitmap;
    bitmap.Assign(&copy);
    EXPECT_EQ(bitmap.Width(), 17);
}

TEST(JpegEncode, EmptyImageWritesNothingAndDrawsNothing)
{
    TJPEGImage jpeg;
    // An empty image saves zero bytes and StretchDraw leaves the target pixel at clWhite;
    // assigning an empty bitmap keeps the image empty.
    EXPECT_TRUE(jpeg.Empty());
    EXPECT_TRUE(SavedBytes(jpeg).empty());
    TBitmap target;
    target.SetPixelFormat(pf24bit);
    target.SetSize(4, 4);
    target.Canvas()->StretchDraw(Rect(0, 0, 4, 4), &jpeg);
    EXPECT_EQ(target.PixelColor(1, 1), clWhite);

    TBitmap empty;
    jpeg.Assign(&empty);
    EXPECT_TRUE(jpeg.Empty());
    EXPECT_TRUE(SavedBytes(jpeg).empty());
}

TEST(JpegEncode, NewImagesStartFromTheDefaults)
{
    // JPEGDefaults is a global read when an image is constructed. The defaults are restored right
    // after construction, and the image still shows the changed Scale and PixelFormat; restoring
    // them keeps the following tests on the stock values.
    const TJPEGDefaults saved = JPEGDefaults;
    EXPECT_EQ(saved.CompressionQuality, 90);
    JPEGDefaults.Scale = jsQuarter;
    JPEGDefaults.PixelFormat = jf8Bit;
    TJPEGImage jpeg;
    JPEGDefaults = saved;
    EXPECT_EQ(jpeg.Scale(), jsQuarter);
    EXPECT_EQ(jpeg.PixelFormat(), jf8Bit);
    EXPECT_EQ(jpeg.Performance(), jpBestQuality);
    EXPECT_TRUE(jpeg.Smoothing());
    EXPECT_FALSE(jpeg.Grayscale());
}

}  // namespace
