// The picture sizes a HEIF item's decoding allocates for, read from the
// codec's own headers: HEVC sequence parameter sets written here bit by bit,
// and files from libheif's encoders whose size property ('ispe') is then
// made to claim a smaller picture than the one coded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "FormatWriters.h"
#include "graphics/Graphic.h"
#include "graphics/HeifItemSizes.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"

namespace {

long CountOf(const std::vector<TPictureSize>& sizes, int64_t width, int64_t height)
{
    return std::count_if(sizes.begin(), sizes.end(),
                         [&](const TPictureSize& size) { return size.Width == width && size.Height == height; });
}

// H.265 bits, most significant first, made into a NAL unit with its header
// and the bytes that keep start codes out of the payload.
class TSpsWriter {
public:
    // The low `bits` bits of the value, zeros above its 64.
    void Put(uint64_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) FBits.push_back(i < 64 && ((value >> i) & 1) != 0);
    }
    void PutExpGolomb(uint32_t value)
    {
        const uint64_t coded = uint64_t(value) + 1;
        int length = 0;
        while ((coded >> length) > 1) ++length;
        Put(0, length);
        Put(coded, length + 1);
    }
    std::vector<uint8_t> Nal(int type) const
    {
        std::vector<uint8_t> nal = {uint8_t(type << 1), 1};
        std::vector<bool> bits = FBits;
        bits.push_back(true);  // rbsp_stop_one_bit
        while (bits.size() % 8) bits.push_back(false);
        int zeros = 0;
        for (size_t i = 0; i < bits.size(); i += 8) {
            uint8_t byte = 0;
            for (int b = 0; b < 8; ++b) byte = uint8_t(byte << 1 | bits[i + b]);
            if (zeros >= 2 && byte <= 3) {
                nal.push_back(3);
                zeros = 0;
            }
            zeros = byte == 0 ? zeros + 1 : 0;
            nal.push_back(byte);
        }
        return nal;
    }

private:
    std::vector<bool> FBits;
};

struct TSpsCase {
    const char* Name;
    uint32_t Width, Height;
    int SubLayersMinus1;
    uint32_t ChromaFormat;  // 3 has a separate_colour_plane_flag
};

// An SPS up to the picture size, with every sub-layer's profile present.
std::vector<uint8_t> SpsOf(const TSpsCase& c)
{
    TSpsWriter sps;
    sps.Put(0, 4);  // sps_video_parameter_set_id
    sps.Put(uint64_t(c.SubLayersMinus1), 3);
    sps.Put(1, 1);   // sps_temporal_id_nesting_flag
    sps.Put(0, 96);  // general profile and level, all zero bits
    for (int i = 0; i < c.SubLayersMinus1; ++i) sps.Put(0b10, 2);
    if (c.SubLayersMinus1 > 0) sps.Put(0, 2 * (8 - c.SubLayersMinus1));
    for (int i = 0; i < c.SubLayersMinus1; ++i) sps.Put(0x5A5A5A, 88);
    sps.PutExpGolomb(0);  // sps_seq_parameter_set_id
    sps.PutExpGolomb(c.ChromaFormat);
    if (c.ChromaFormat == 3) sps.Put(1, 1);
    sps.PutExpGolomb(c.Width);
    sps.PutExpGolomb(c.Height);
    sps.PutExpGolomb(0);  // conformance_window_flag and on, as any bits
    return sps.Nal(33);
}

class HevcSpsSizeTest : public testing::TestWithParam<TSpsCase> {};

TEST_P(HevcSpsSizeTest, ReadsThePictureSizeAfterTheProfile)
{
    const std::vector<uint8_t> nal = SpsOf(GetParam());
    const auto size = HevcSpsPictureSize(nal.data(), nal.size());
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->Width, GetParam().Width);
    EXPECT_EQ(size->Height, GetParam().Height);
}

INSTANTIATE_TEST_SUITE_P(Sps, HevcSpsSizeTest,
                         testing::Values(TSpsCase{"small", 64, 48, 0, 1}, TSpsCase{"past_a_side", 70000, 3, 0, 1},
                                         TSpsCase{"three_sub_layers", 1920, 1080, 2, 1},
                                         TSpsCase{"separate_planes", 4000, 3000, 0, 3},
                                         TSpsCase{"widest_code", 0xFFFFFFFE, 1, 6, 0}),
                         [](const auto& info) { return info.param.Name; });

TEST(HevcSpsSize, OtherNalUnitsHaveNoneAndACutSpsIsDamaged)
{
    std::vector<uint8_t> nal = SpsOf({"", 640, 480, 0, 1});
    nal[0] = 34 << 1;  // a picture parameter set
    EXPECT_FALSE(HevcSpsPictureSize(nal.data(), nal.size()).has_value());
    nal[0] = 33 << 1;
    EXPECT_THROW(HevcSpsPictureSize(nal.data(), 16), EInvalidGraphic);
    EXPECT_THROW(HevcSpsPictureSize(nal.data(), 2), EInvalidGraphic);
}

// Runs of AV1 OBUs laid out by hand (a header byte: type << 3, 0x04 for an
// extension byte, 0x02 for a leb128 size field). A run whose last OBU
// claims more bytes than are left is damaged AV1 data.
TEST(Av1ObuRun, AnObuPastTheEndIsDamaged)
{
    struct TObuRunCase {
        const char* Name;
        std::vector<uint8_t> Obus;
        bool Damaged;
    };
    const TObuRunCase cases[] = {
        {"no OBUs", {}, false},
        {"an empty temporal delimiter", {0x12, 0x00}, false},
        {"an OBU without a size field runs to the end", {0x10, 0xAA, 0xBB}, false},
        {"a size field missing", {0x12}, true},
        {"a size field cut inside", {0x12, 0x80}, true},
        {"an extension byte missing", {0x16}, true},
        {"a size one past the end", {0x12, 0x02, 0xAA}, true},
        {"a second OBU past the end", {0x12, 0x00, 0x0A, 0x05, 0x00}, true},
    };
    for (const TObuRunCase& test : cases) {
        SCOPED_TRACE(test.Name);
        if (!test.Damaged) {
            EXPECT_TRUE(Av1MaxFrameSizes(test.Obus.data(), test.Obus.size()).empty());
            continue;
        }
        try {
            Av1MaxFrameSizes(test.Obus.data(), test.Obus.size());
            ADD_FAILURE() << "read as whole";
        } catch (const EInvalidGraphic& error) {
            EXPECT_EQ(error.Message(), "damaged AV1 data");
        }
    }
}

// Makes every 'ispe' of the file claim 16 x 16; returns how many there are.
int ClaimIspeOf16(std::vector<uint8_t>& file)
{
    int patched = 0;
    for (size_t at = 4; at + 16 <= file.size(); ++at) {
        if (std::memcmp(&file[at], "ispe", 4) != 0) continue;
        const uint8_t sixteen[8] = {0, 0, 0, 16, 0, 0, 0, 16};
        std::memcpy(&file[at + 8], sixteen, 8);
        ++patched;
    }
    return patched;
}

heif_item_id PrimaryOf(const std::vector<uint8_t>& file)
{
    heif_context* context = heif_context_alloc();
    heif_item_id id = 0;
    heif_context_read_from_memory_without_copy(context, file.data(), file.size(), nullptr);
    heif_context_get_primary_image_ID(context, &id);
    heif_context_free(context);
    return id;
}

class HeifCodedSizeTest : public testing::TestWithParam<heif_compression_format> {};

TEST_P(HeifCodedSizeTest, TheCodedSizeShowsWhateverTheSizePropertyClaims)
{
    if (!CanWriteHeif(GetParam())) GTEST_SKIP() << "no encoder";
    TempFolder folder;
    // Of a size the encoders code whole, so that no grid pads it.
    WriteHeif(folder / "picture.heif", PhotoLike(64, 64, 4), GetParam());
    std::vector<uint8_t> file = ReadFileBytes<TBytes>(folder / "picture.heif");
    const int claims = ClaimIspeOf16(file);
    ASSERT_GT(claims, 0);
    const std::vector<TPictureSize> sizes = HeifDecodingSizes(file.data(), file.size(), PrimaryOf(file));
    // Every size property, and for the colour image and its alpha plane at
    // least one coded size, which covers the picture.
    EXPECT_EQ(CountOf(sizes, 16, 16), claims);
    long covering = 0;
    for (const TPictureSize& size : sizes) {
        if (size.Width == 16 && size.Height == 16) continue;
        EXPECT_TRUE(size.Width >= 64 && size.Height >= 64) << size.Width << " x " << size.Height;
        ++covering;
    }
    EXPECT_GE(covering, 2);
}

TEST_P(HeifCodedSizeTest, FilesCutShortAreDamaged)
{
    if (!CanWriteHeif(GetParam())) GTEST_SKIP() << "no encoder";
    TempFolder folder;
    WriteHeif(folder / "picture.heif", PhotoLike(64, 48), GetParam());
    const std::vector<uint8_t> file = ReadFileBytes<TBytes>(folder / "picture.heif");
    const heif_item_id primary = PrimaryOf(file);
    for (size_t cut : {size_t(0), size_t(40), file.size() / 2, file.size() - 1}) {
        SCOPED_TRACE(cut);
        EXPECT_THROW(HeifDecodingSizes(file.data(), cut, primary), EInvalidGraphic);
    }
}

INSTANTIATE_TEST_SUITE_P(Codecs, HeifCodedSizeTest, testing::Values(heif_compression_HEVC, heif_compression_AV1),
                         [](const auto& info) { return info.param == heif_compression_HEVC ? "hevc" : "av1"; });

}  // namespace
