/*
 * Tests ExifOrientation on JPEG heads built byte by byte. TTiff writes an IFD0 block in Intel or
 * Motorola byte order, ExifSegment wraps it in an APP1 segment after the Exif header, and Jpeg
 * places segments between SOI and a short scan. Read hands ExifOrientation an exactly sized copy
 * of the bytes. Valid values 1..8 must come back in both byte orders; damaged or truncated input,
 * and EXIF placed after the scan, must give 1; the stream overload must start at the stream's
 * position.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Streams.h"
#include "graphics/ExifOrientation.h"

namespace {

using TBytes = std::vector<uint8_t>;

// One IFD entry; only a 16-bit value is written, into the first two bytes of the four-byte value
// field.
struct TEntry {
    uint16_t Tag, Type;
    uint32_t Count;
    uint16_t Value;
};

// An IFD0 block with the given entries, written by hand in one byte order.
struct TTiff {
    bool Intel = true;
    std::vector<TEntry> Entries;
    uint16_t Magic = 42;
    uint32_t IfdOffset = 8;
    int DeclaredCount = -1;  // the entry count written, when it lies

    TBytes Bytes() const
    {
        TBytes out;
        auto put16 = [&](uint16_t v) {
            if (Intel)
                out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)});
            else
                out.insert(out.end(), {uint8_t(v >> 8), uint8_t(v)});
        };
        auto put32 = [&](uint32_t v) {
            // Intel order writes the low half first and Motorola the high half, so together with
            // put16's own order the word comes out little- or big-endian as a whole.
            put16(uint16_t(Intel ? v : v >> 16));
            put16(uint16_t(Intel ? v >> 16 : v));
        };
        // The two-letter byte-order mark, II or MM, starts the block.
        out.insert(out.end(), Intel ? "II" : "MM", (Intel ? "II" : "MM") + 2);
        put16(Magic);
        put32(IfdOffset);
        // A non-negative DeclaredCount replaces the real entry count, so a case can write a count
        // the block does not hold.
        put16(uint16_t(DeclaredCount >= 0 ? DeclaredCount : int(Entries.size())));
        for (const TEntry& e : Entries) {
            put16(e.Tag);
            put16(e.Type);
            put32(e.Count);
            // The short value fills the first two bytes of the value field in either byte order,
            // and the other two stay zero.
            put16(e.Value);
            put16(0);
        }
        put32(0);  // no next IFD
        return out;
    }
};

TBytes Segment(uint8_t marker, const TBytes& body)
{
    // The length counts itself and the body but not the marker, so the 14-byte JFIF body gets 00
    // 10.
    const size_t length = body.size() + 2;
    TBytes out = {0xFF, marker, uint8_t(length >> 8), uint8_t(length)};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

TBytes ExifSegment(const TBytes& tiff)
{
    TBytes body = {'E', 'x', 'i', 'f', 0, 0};
    body.insert(body.end(), tiff.begin(), tiff.end());
    return Segment(0xE1, body);
}

// A JPEG head: start of image, the segments, then the start of the picture's
// data (the reader stops there).
TBytes Jpeg(const std::vector<TBytes>& segments)
{
    TBytes out = {0xFF, 0xD8};
    for (const TBytes& s : segments) out.insert(out.end(), s.begin(), s.end());
    const TBytes scan = {0xFF, 0xDA, 0x00, 0x08, 1, 1, 0, 0, 0x3F, 0, 0x12, 0x34, 0xFF, 0xD9};
    out.insert(out.end(), scan.begin(), scan.end());
    return out;
}

const TBytes Jfif = Segment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});

TBytes Tagged(uint16_t orientation, bool intel = true)
{
    TTiff tiff;
    tiff.Intel = intel;
    // The orientation entry sits between two others, so the reader must step over entries rather
    // than take the first one.
    tiff.Entries = {{0x010F, 2, 4, 0}, {0x0112, 3, 1, orientation}, {0x0131, 2, 4, 0}};
    return Jpeg({Jfif, ExifSegment(tiff.Bytes())});
}

// Read from a buffer of exactly the bytes' size, so that the sanitizer sees
// any read past them.
int Read(const TBytes& bytes)
{
    // An empty input still allocates one byte, while the size passed on stays 0.
    const std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() + !bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), exact.get());
    return ExifOrientation(exact.get(), bytes.size());
}

class ExifOrientationTest : public testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(ExifOrientationTest, ReadsTheTagInBothByteOrders)
{
    const auto [orientation, intel] = GetParam();
    EXPECT_EQ(Read(Tagged(uint16_t(orientation), intel)), orientation);
}

// Range(1, 9) yields 1..8, each paired with both byte orders, giving 16 cases.
INSTANTIATE_TEST_SUITE_P(Orientations, ExifOrientationTest, testing::Combine(testing::Range(1, 9), testing::Bool()));

struct TDamagedCase {
    const char* Name;
    TBytes Bytes;
};

void PrintTo(const TDamagedCase& c, std::ostream* os) { *os << c.Name; }

TTiff With(std::vector<TEntry> entries, bool intel = true)
{
    TTiff tiff;
    tiff.Intel = intel;
    tiff.Entries = std::move(entries);
    return tiff;
}

std::vector<TDamagedCase> DamagedCases()
{
    const TEntry six = {0x0112, 3, 1, 6};
    std::vector<TDamagedCase> cases;
    cases.push_back({"NoApp1", Jpeg({Jfif})});
    cases.push_back({"NoSegments", Jpeg({})});
    cases.push_back({"NotAJpeg", TBytes{'G', 'I', 'F', '8', '9', 'a', 0, 0}});
    cases.push_back({"Empty", TBytes{}});
    cases.push_back({"OtherApp1", Jpeg({Segment(0xE1, {'h', 't', 't', 'p', ':', '/', '/', 0})})});
    cases.push_back({"NoOrientationTag", Jpeg({ExifSegment(With({{0x010F, 2, 4, 0}}).Bytes())})});
    cases.push_back({"Zero", Jpeg({ExifSegment(With({{0x0112, 3, 1, 0}}).Bytes())})});
    cases.push_back({"Nine", Jpeg({ExifSegment(With({{0x0112, 3, 1, 9}}, false).Bytes())})});
    cases.push_back({"LongType", Jpeg({ExifSegment(With({{0x0112, 4, 1, 6}}).Bytes())})});
    cases.push_back({"TwoValues", Jpeg({ExifSegment(With({{0x0112, 3, 2, 6}}).Bytes())})});
    TTiff badOrder = With({six});
    TBytes mixed = badOrder.Bytes();
    // Overwriting the second byte turns II into IM, which is neither byte order.
    mixed[1] = 'M';
    cases.push_back({"MixedByteOrder", Jpeg({ExifSegment(mixed)})});
    TTiff badMagic = With({six});
    badMagic.Magic = 43;
    cases.push_back({"WrongMagic", Jpeg({ExifSegment(badMagic.Bytes())})});
    // Odd offsets select Intel order and even ones Motorola. A one-entry block is 8 + 2 + 12 + 4 =
    // 26 bytes, so 28 already lies past it, and the values near 2^32 would wrap a 32-bit
    // offset-plus-length sum.
    for (uint32_t offset : {0xFFFFFFFFu, 0xFFFFFFF0u, 1000u, 28u}) {
        TTiff far = With({six}, offset & 1);
        far.IfdOffset = offset;
        cases.push_back({"IfdOffsetPastTheEnd", Jpeg({ExifSegment(far.Bytes())})});
    }
    // The orientation entry comes after more entries than the block holds.
    TTiff lyingCount = With({{0x010F, 2, 4, 0}, six});
    lyingCount.DeclaredCount = 0xFFFF;
    TBytes cut = lyingCount.Bytes();
    // This keeps 8 bytes of header, 2 of count, one whole 12-byte entry and 6 bytes of the second
    // entry.
    cut.resize(8 + 2 + 12 + 6);  // the second entry cut in half
    cases.push_back({"CountPastTheEnd", Jpeg({ExifSegment(cut)})});
    // The same cut block with no scan after it, so the segment ends the file.
    TBytes lastInFile = {0xFF, 0xD8};
    const TBytes cutSegment = ExifSegment(cut);
    lastInFile.insert(lastInFile.end(), cutSegment.begin(), cutSegment.end());
    cases.push_back({"CountPastTheEndOfFile", lastInFile});
    // The segment claims more bytes than the file has.
    TBytes longSegment = {0xFF, 0xD8};
    const TBytes exif = ExifSegment(With({six}).Bytes());
    longSegment.insert(longSegment.end(), exif.begin(), exif.end());
    // Index 4 is the high byte of the APP1 length, which now claims at least 0xFF00 bytes.
    longSegment[4] = 0xFF;
    cases.push_back({"SegmentPastTheEnd", longSegment});
    // A length of 1 is less than the two bytes the length field itself takes.
    cases.push_back({"SegmentLengthBelowTwo", TBytes{0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x01, 'E', 'x', 'i', 'f', 0, 0}});
    // EXIF after the picture's data belongs to nothing.
    TBytes late = Jpeg({});
    // The segment is inserted before the final two bytes (EOI), after the scan.
    late.insert(late.end() - 2, exif.begin(), exif.end());
    cases.push_back({"AfterTheScan", late});
    return cases;
}

class ExifDamagedTest : public testing::TestWithParam<TDamagedCase> {};

TEST_P(ExifDamagedTest, GivesThePictureAsStored) { EXPECT_EQ(Read(GetParam().Bytes), 1); }

INSTANTIATE_TEST_SUITE_P(Blocks, ExifDamagedTest, testing::ValuesIn(DamagedCases()),
                         [](const testing::TestParamInfo<TDamagedCase>& info) {
                             // The index keeps the names unique, since IfdOffsetPastTheEnd is used
                             // four times.
                             return std::string(info.param.Name) + "_" + std::to_string(info.index);
                         });

// Every prefix of a tagged file is read inside its own bytes.
TEST(ExifTruncatedTest, EveryPrefixGivesTheTagOrAsStored)
{
    const TBytes whole = Tagged(6, false);
    // An empty IFD block is 14 bytes and its segment 24, and the three 12-byte entries add 36. So
    // exifEnd is where the whole EXIF segment ends, and only prefixes holding all of it may give
    // 6.
    const size_t exifEnd = 2 + Jfif.size() + ExifSegment(With({}).Bytes()).size() + 36;
    for (size_t n = 0; n < whole.size(); ++n) {
        EXPECT_EQ(Read(TBytes(whole.begin(), whole.begin() + long(n))), n >= exifEnd ? 6 : 1) << n << " bytes";
    }
}

TEST(ExifStreamTest, ReadsFromTheStreamsPosition)
{
    const TBytes bytes = Tagged(8);
    TMemoryStream stream;
    // Four bytes come before the file and the position is set past them, so reading must start
    // there rather than at 0.
    stream.WriteBuffer("junk", 4);
    stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    stream.SetPosition(4);
    EXPECT_EQ(ExifOrientation(&stream), 8);
}

}  // namespace
