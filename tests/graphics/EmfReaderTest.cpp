/*
 * Builds small metafiles with TEmfWriter and damages them on purpose. A damaged header must make
 * loading throw EInvalidGraphic and leave the metafile empty. A damaged record must end playback
 * while keeping what was drawn before it, and an unknown record must be skipped. Each table row
 * becomes one named case through the parameterised suites.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EmfTestSupport.h"

namespace {

// Writes a little-endian 32-bit value at a byte offset, with no bounds check, so the caller must
// keep at + 4 within the vector; every offset used here lies inside the 108-byte header.
void Put(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(value >> (8 * i));
}

struct THeaderFault {
    const char* Name;
    size_t Offset;  // a header field, and the value written over it
    uint32_t Value;
};

// Fields of EMR_HEADER: type 0, size 4, frame 24..39, signature 40,
// description length 60 and offset 64, device size 72..87.
const THeaderFault HeaderFaults[] = {
    {"NotAHeaderRecord", 0, EMR_POLYGON},
    {"WrongSignature", 40, 0x20464D45},
    {"SizeBelowTheFixedFields", 4, 84},
    {"SizeNotAMultipleOfFour", 4, 106},
    {"SizePastTheEndOfTheFile", 4, 4096},
    {"DescriptionPastTheHeader", 60, 8},
    {"DescriptionLengthOverflows", 60, 0x80000000},
    {"WiderThanTheLimits", 32, 700000},  // frame right: 70,000 pixels
};

class EmfDamagedHeader : public testing::TestWithParam<THeaderFault> {};

TEST_P(EmfDamagedHeader, IsRefusedWithInvalidGraphic)
{
    std::vector<uint8_t> bytes = TEmfWriter(40, 40).Bytes();
    // The header record is 108 bytes, so 8 bytes remain after offset 100, room for 4 UTF-16
    // characters. Writing length 8 then asks for 16 bytes and runs past the record.
    Put(bytes, 64, 100);  // the description starts at 100: 4 characters fit
    Put(bytes, GetParam().Offset, GetParam().Value);
    TMetafile metafile;
    EXPECT_THROW(LoadMetafile(metafile, bytes), EInvalidGraphic);
    EXPECT_TRUE(metafile.Empty());
}

INSTANTIATE_TEST_SUITE_P(All, EmfDamagedHeader, testing::ValuesIn(HeaderFaults),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(EmfDamagedHeader, TooShortOrEmptyDataIsRefused)
{
    std::vector<uint8_t> bytes = TEmfWriter(40, 40).Bytes();
    // 0 is no data, 8 is only a type and a size, and 87 is one byte short of the 88-byte fixed
    // fields.
    for (size_t length : {size_t(0), size_t(8), size_t(87)}) {
        TMetafile metafile;
        EXPECT_THROW(LoadMetafile(metafile, std::vector<uint8_t>(bytes.begin(), bytes.begin() + length)),
                     EInvalidGraphic)
            << length;
    }
}

struct TRecordFault {
    const char* Name;
    std::vector<uint32_t> Words;  // the whole record, type and size included
    bool PlaysOn;                 // a record that is merely unknown is skipped
};

// Each row holds raw words whose counts, offsets or size contradict the record. In 32-bit
// arithmetic 0x40000001 * 4 and 0x10000001 * 16 wrap to 4 and 16, and the polygon sizes 3 +
// 0xFFFFFFFF wrap to 2. Text at 0x10000 and spacing at 400 lie outside records of 76 and 80 bytes.
// Only the last two rows are well formed: the unknown type and the comment carrying EMF+ data.
const TRecordFault RecordFaults[] = {
    {"PointCountOverflows", {EMR_POLYGON16, 32, 0, 0, 1, 1, 0xFFFFFFFF, 0}, false},
    {"PolygonCountOverflows", {EMR_POLYPOLYGON16, 40, 0, 0, 1, 1, 0x40000001, 3, 3, 0}, false},
    {"PolygonSizesPassTheTotal", {EMR_POLYPOLYGON16, 52, 0, 0, 1, 1, 2, 3, 3, 0xFFFFFFFF, 0, 0, 0}, false},
    {"TextPastTheEnd", {EMR_EXTTEXTOUTW, 76, 0, 0, 1, 1, 1, 0, 0, 0, 0, 5, 0x10000, 0, 0, 0, 0, 0, 0}, false},
    {"SpacingPastTheEnd", {EMR_EXTTEXTOUTW, 80, 0, 0, 1, 1, 1, 0, 0, 0, 0, 1, 76, 0, 0, 0, 0, 0, 400, 0x41}, false},
    {"RegionCountOverflows", {EMR_EXTSELECTCLIPRGN, 48, 32, RGN_COPY, 32, 1, 0x10000001, 16, 0, 0, 1, 1}, false},
    {"DashCountOverflows",
     {EMR_EXTCREATEPEN, 52, 1, 0, 0, 0, 0, PS_USERSTYLE | PS_GEOMETRIC, 1, 0, 0, 0, 0x40000001},
     false},
    {"SizeBelowTheFixedPart", {EMR_RECTANGLE, 16, 30, 30}, false},
    {"SizeBelowEight", {EMR_RECTANGLE, 4}, false},
    {"SizeNotAMultipleOfFour", {EMR_RECTANGLE, 26, 30, 30, 40, 40, 0}, false},
    {"SizePastTheEnd", {EMR_RECTANGLE, 4000, 30, 30, 40, 40}, false},
    {"UnknownRecord", {0x7777, 12, 0}, true},
    {"EmfPlusComment", {EMR_COMMENT, 20, 8, 0x2B464D45, 0x4001}, true},
};

class EmfDamagedRecord : public testing::TestWithParam<TRecordFault> {};

// The picture fills (0, 0, 10, 10), then meets the record, then would fill
// (30, 30, 40, 40): a damaged record ends the playback, keeping the first.
TEST_P(EmfDamagedRecord, EndsThePlaybackKeepingWhatWasDrawn)
{
    // 40 x 40 pixels at one logical unit a pixel, so the rectangles land on the pixels the checks
    // below read.
    TEmfWriter w(40, 40);
    w.Record(EMR_SELECTOBJECT, {0x80000008});
    w.Record(EMR_SELECTOBJECT, {0x80000004});
    w.Record(EMR_RECTANGLE, {0, 0, 10, 10});
    // Words follow the first rectangle unchanged, so a reader that trusted a lying size field
    // would lose its place in the following rectangle.
    w.Raw(GetParam().Words);
    w.Raw({EMR_RECTANGLE, 24, 30, 30, 40, 40});
    std::unique_ptr<TBitmap> bitmap;
    ASSERT_NO_THROW(bitmap = RenderMetafile(w.Bytes()));
    EXPECT_EQ(bitmap->PixelColor(5, 5), clBlack);
    // Only rows marked PlaysOn let the second rectangle be drawn; every other row must stop
    // playback before it.
    EXPECT_EQ(bitmap->PixelColor(35, 35), GetParam().PlaysOn ? clBlack : clWhite);
}

INSTANTIATE_TEST_SUITE_P(All, EmfDamagedRecord, testing::ValuesIn(RecordFaults),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
