// JPEG XL through libjxl: the first frame, oriented by libjxl as the file
// says, 8-bit RGBA with alpha over white.
#include "graphics/FormatReaders.h"

#include <jxl/decode.h>

#include <utility>
#include <vector>

#include "base/SysUtils.h"
#include "graphics/Bitmap.h"
#include "graphics/DecodedPixels.h"
#include "graphics/Graphic.h"
#include "graphics/Limits.h"

namespace {

// libjxl keeps planes of 32-bit floats for three colours and alpha while it
// decodes, four times the 8-bit pixels: the limits hold for those planes,
// not only for the bitmap.
constexpr size_t DecoderBytesPerPixelByte = 4;

// Owns one libjxl decoder for a single pass. ReadHeader and Decode each make their own, so Decode
// starts again from the first byte of FData. Decoder is null when libjxl cannot allocate one, and
// Start checks it before any use.
struct TDecoder {
    JxlDecoder* Decoder = JxlDecoderCreate(nullptr);
    ~TDecoder() { JxlDecoderDestroy(Decoder); }
};

class TJxlReader : public TPictureReader {
public:
    TPictureHeader ReadHeader(const String& fileName) override
    {
        FFileName = ExtractFileName(fileName);
        FData = ReadPictureFile(fileName);
        TDecoder decoder;
        Start(decoder, JXL_DEC_BASIC_INFO);
        if (JxlDecoderProcessInput(decoder.Decoder) != JXL_DEC_BASIC_INFO) Refuse("is damaged");
        JxlBasicInfo info;
        if (JxlDecoderGetBasicInfo(decoder.Decoder, &info) != JXL_DEC_SUCCESS) Refuse("is damaged");
        // The bitmap's bytes may be at most a quarter of MaxImageBytes, so that libjxl's float
        // planes, four times as large, stay within the limit too.
        if (CheckedBufferSize(info.xsize, info.ysize, 32) > size_t(MaxImageBytes) / DecoderBytesPerPixelByte)
            Refuse("is too large to be decoded (" + IntToStr(int(info.xsize)) + " x " + IntToStr(int(info.ysize)) +
                   " pixels)");
        FWidth = int(info.xsize);
        FHeight = int(info.ysize);
        // Orientations after rotate-180 are the transposing ones, and libjxl hands them out with
        // their sides exchanged, so the header gives the size as decoded. The orientation reported
        // is 1 because the pixels arrive already turned.
        if (info.orientation > JXL_ORIENT_ROTATE_180) std::swap(FWidth, FHeight);  // libjxl turns it
        return {FWidth, FHeight, 1};
    }

    TBitmap* Decode(TBitmap& into, int, int) override
    {
        TDecoder decoder;
        Start(decoder, JXL_DEC_FULL_IMAGE);
        const JxlPixelFormat format{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
        // Tightly packed RGBA rows of 4 bytes a pixel with no alignment, sized for the turned size
        // ReadHeader stored. The width and height Decode is asked for are ignored: the picture
        // always comes at full size.
        std::vector<uint8_t> rgba(CheckedBufferSize(FWidth, FHeight, 32));
        for (;;) {
            const JxlDecoderStatus status = JxlDecoderProcessInput(decoder.Decoder);
            if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
                size_t size = 0;
                // libjxl must want exactly the buffer already made. Any other size means the
                // header and the frame disagree.
                if (JxlDecoderImageOutBufferSize(decoder.Decoder, &format, &size) != JXL_DEC_SUCCESS ||
                    size != rgba.size() ||
                    JxlDecoderSetImageOutBuffer(decoder.Decoder, &format, rgba.data(), rgba.size()) != JXL_DEC_SUCCESS)
                    Refuse("is damaged");
            } else if (status == JXL_DEC_FULL_IMAGE) {
                break;  // the first frame is enough
            } else {
                // The whole file was given as input in Start, so running out of data means the
                // file ends early. Every other event or error counts as damage.
                Refuse(status == JXL_DEC_NEED_MORE_INPUT ? "is cut short" : "is damaged");
            }
        }
        PrepareBitmap(into, FWidth, FHeight);
        for (int y = 0; y < FHeight; ++y)
            PutRgbaOverWhite(&rgba[size_t(4) * FWidth * y], FWidth, static_cast<uint8_t*>(into.ScanLine(y)));
        return &into;
    }

private:
    void Start(TDecoder& decoder, int events)
    {
        if (!decoder.Decoder) throw EOutOfMemory("libjxl cannot make its decoder");
        if (JxlDecoderSubscribeEvents(decoder.Decoder, events) != JXL_DEC_SUCCESS ||
            JxlDecoderSetInput(decoder.Decoder, FData.data(), FData.size()) != JXL_DEC_SUCCESS)
            Refuse("cannot be decoded");
        JxlDecoderCloseInput(decoder.Decoder);
    }

    // Every refusal names the file, as in "JPEG XL image name.jxl is damaged".
    [[noreturn]] void Refuse(const String& why) const
    {
        throw EInvalidGraphic("JPEG XL image " + FFileName + " " + why);
    }

    String FFileName;
    std::vector<uint8_t> FData;
    int FWidth = 0, FHeight = 0;
};

}  // namespace

std::unique_ptr<TPictureReader> NewJxlReader() { return std::make_unique<TJxlReader>(); }
