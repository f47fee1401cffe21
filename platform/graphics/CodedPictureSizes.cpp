/*
 * Reads the picture size declared by an HEVC sequence parameter set or by AV1 sequence headers,
 * walking each header field by field and skipping everything before the size. TBitReader carries
 * the position and turns any read past the end into EInvalidGraphic through Damaged, so each skip
 * must match the field layout or the later fields are misread. HEVC payloads first lose their
 * emulation-prevention bytes. AV1 runs are split into OBUs with a byte cursor, and a cursor read
 * error becomes the same exception.
 */
#include "graphics/CodedPictureSizes.h"

#include <vector>

#include "base/ByteCursor.h"
#include "base/Exceptions.h"
#include "graphics/Graphic.h"

namespace {

[[noreturn]] void Damaged(const char* what) { throw EInvalidGraphic(String("damaged ") + what); }

// Reads bits most significant first and never past the end of its bytes.
class TBitReader {
public:
    TBitReader(const uint8_t* bytes, size_t size, const char* what) : FBytes(bytes), FSize(size), FWhat(what) {}

    // Builds the value one bit at a time, checking the end before each bit; byte 0xA0 read as
    // Bits(3) gives 0b101 = 5.
    uint32_t Bits(int count)
    {
        uint64_t value = 0;
        for (int i = 0; i < count; ++i) {
            if (FPosition >= FSize * 8) Damaged(FWhat);
            value = value << 1 | ((FBytes[FPosition / 8] >> (7 - FPosition % 8)) & 1);
            ++FPosition;
        }
        return uint32_t(value);
    }
    void Skip(int count)
    {
        // Compared against the bits left rather than added to the position, so a huge count cannot
        // wrap; negative counts fail too.
        if (count < 0 || size_t(count) > FSize * 8 - FPosition) Damaged(FWhat);
        FPosition += size_t(count);
    }

    // Exp-Golomb code of up to 32 bits (HEVC ue(v)).
    uint32_t ExpGolomb()
    {
        int zeros = 0;
        // Counts leading zeros up to 31, then reads that many bits after the stop bit: 00101 has
        // two zeros and suffix 01, giving 4 - 1 + 1 = 4.
        while (Bits(1) == 0)
            if (++zeros > 31) Damaged(FWhat);
        return uint32_t((uint64_t(1) << zeros) - 1 + Bits(zeros));
    }

private:
    const uint8_t* FBytes;
    size_t FSize;
    size_t FPosition = 0;
    const char* FWhat;
};

// The payload of an HEVC NAL unit without the bytes that keep start codes
// out of it (00 00 03).
std::vector<uint8_t> RawPayload(const uint8_t* payload, size_t size)
{
    std::vector<uint8_t> raw;
    raw.reserve(size);
    int zeros = 0;
    for (size_t i = 0; i < size; ++i) {
        // Two zeros followed by 03 drop the 03 and restart the count, so 00 00 03 01 becomes 00 00
        // 01, and in 00 00 03 03 the second 03 stays.
        if (zeros >= 2 && payload[i] == 3) {
            zeros = 0;
            continue;
        }
        zeros = payload[i] == 0 ? zeros + 1 : 0;
        raw.push_back(payload[i]);
    }
    return raw;
}

// profile_tier_level(1, maxSubLayersMinus1) of H.265 7.3.3.
void SkipProfileTierLevel(TBitReader& bits, uint32_t maxSubLayersMinus1)
{
    bits.Skip(88 + 8);  // the general profile and level
    bool profilePresent[8] = {}, levelPresent[8] = {};
    for (uint32_t i = 0; i < maxSubLayersMinus1; ++i) {
        profilePresent[i] = bits.Bits(1) != 0;
        levelPresent[i] = bits.Bits(1) != 0;
    }
    // With sub-layers present, reserved bits pad the flag pairs out to eight; maxSubLayersMinus1 =
    // 2 gives 2 * 6 = 12 bits.
    if (maxSubLayersMinus1 > 0) bits.Skip(2 * int(8 - maxSubLayersMinus1));
    for (uint32_t i = 0; i < maxSubLayersMinus1; ++i)
        bits.Skip((profilePresent[i] ? 88 : 0) + (levelPresent[i] ? 8 : 0));
}

// leb128() of AV1 4.10.5, at most 8 bytes and 32 bits of value.
uint64_t Leb128(TByteCursor& bytes)
{
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
        // Each byte gives seven value bits, lowest group first; a clear top bit ends the value.
        const uint8_t byte = bytes.U8();
        value |= uint64_t(byte & 0x7F) << (7 * i);
        if (!(byte & 0x80)) break;
    }
    if (value > UINT32_MAX) Damaged("AV1 data");
    return value;
}

// uvlc() of AV1 4.10.3, of which only the length matters here.
void SkipUvlc(TBitReader& bits)
{
    int zeros = 0;
    // The value bits follow the stop bit, and there are as many of them as there were zeros.
    while (bits.Bits(1) == 0)
        if (++zeros >= 32) return;
    bits.Skip(zeros);
}

// sequence_header_obu() of AV1 5.5.1, up to max_frame_height_minus_1.
TPictureSize Av1SequenceHeaderSize(const TByteCursor& payload)
{
    TBitReader bits(payload.Here(), payload.Remaining(), "AV1 sequence header");
    bits.Skip(3);  // seq_profile
    bits.Skip(1);  // still_picture
    const bool reducedStillPictureHeader = bits.Bits(1) != 0;
    if (reducedStillPictureHeader) {
        bits.Skip(5);  // seq_level_idx[0]
    } else {
        bool decoderModelInfo = false;
        uint32_t bufferDelayLength = 0;
        if (bits.Bits(1)) {  // timing_info_present_flag
            bits.Skip(64);   // num_units_in_display_tick, time_scale
            if (bits.Bits(1)) SkipUvlc(bits);
            decoderModelInfo = bits.Bits(1) != 0;
            if (decoderModelInfo) {
                bufferDelayLength = bits.Bits(5) + 1;
                bits.Skip(32 + 5 + 5);
            }
        }
        const bool initialDisplayDelay = bits.Bits(1) != 0;
        const uint32_t operatingPoints = bits.Bits(5) + 1;
        for (uint32_t i = 0; i < operatingPoints; ++i) {
            bits.Skip(12);  // operating_point_idc
            if (bits.Bits(5) > 7) bits.Skip(1);
            if (decoderModelInfo && bits.Bits(1)) bits.Skip(int(2 * bufferDelayLength + 1));
            if (initialDisplayDelay && bits.Bits(1)) bits.Skip(4);
        }
    }
    // Both sizes are stored minus one, in fields whose widths are also stored minus one: widthBits
    // 16 allows widths up to 65536.
    const int widthBits = int(bits.Bits(4)) + 1, heightBits = int(bits.Bits(4)) + 1;
    const int64_t width = int64_t(bits.Bits(widthBits)) + 1;
    const int64_t height = int64_t(bits.Bits(heightBits)) + 1;
    return {width, height};
}

}  // namespace

std::optional<TPictureSize> HevcSpsPictureSize(const uint8_t* nal, size_t size)
{
    constexpr int SpsType = 33;
    // The NAL unit type sits in bits 6..1 of the first header byte; other types give nothing
    // rather than an error.
    if (size < 2 || ((nal[0] >> 1) & 0x3F) != SpsType) return std::nullopt;
    const std::vector<uint8_t> raw = RawPayload(nal + 2, size - 2);
    TBitReader bits(raw.data(), raw.size(), "HEVC sequence parameter set");
    bits.Skip(4);  // sps_video_parameter_set_id
    const uint32_t maxSubLayersMinus1 = bits.Bits(3);
    if (maxSubLayersMinus1 > 6) Damaged("HEVC sequence parameter set");
    bits.Skip(1);  // sps_temporal_id_nesting_flag
    SkipProfileTierLevel(bits, maxSubLayersMinus1);
    bits.ExpGolomb();                         // sps_seq_parameter_set_id
    // Chroma format 3 carries one extra flag before the sizes.
    if (bits.ExpGolomb() == 3) bits.Skip(1);  // chroma_format_idc, separate_colour_plane_flag
    const int64_t width = bits.ExpGolomb();
    const int64_t height = bits.ExpGolomb();
    return TPictureSize{width, height};
}

std::vector<TPictureSize> Av1MaxFrameSizes(const uint8_t* obus, size_t size)
{
    constexpr int SequenceHeaderType = 1;
    std::vector<TPictureSize> sizes;
    TByteCursor run(obus, size);
    try {
        while (run.Remaining()) {
            const uint8_t header = run.U8();
            // Header byte: type in bits 6..3, 0x04 means an extension byte follows, 0x02 means a
            // leb128 size follows; without a size the OBU takes the rest of the run.
            const int type = (header >> 3) & 0x0F;
            if (header & 0x04) run.Skip(1);  // obu_extension_header
            const TByteCursor obu = run.Take((header & 0x02) ? Leb128(run) : run.Remaining());
            if (type == SequenceHeaderType) sizes.push_back(Av1SequenceHeaderSize(obu));
        }
    } catch (const EReadError&) {
        Damaged("AV1 data");  // an OBU that runs past the end of the bytes
    }
    return sizes;
}
