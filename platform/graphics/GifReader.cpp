// GIF through giflib: the first frame, on white, with its transparent colour
// left white.
#include "graphics/FormatReaders.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/SysUtils.h"
#include "graphics/Bitmap.h"
#include "graphics/DecodedPixels.h"
#include "graphics/Graphic.h"
#include "graphics/Limits.h"

namespace {

struct TGifInput {
    const std::vector<uint8_t>* Bytes;
    size_t Position;
};

int ReadInput(GifFileType* gif, GifByteType* buffer, int count)
{
    auto* input = static_cast<TGifInput*>(gif->UserData);
    const size_t left = input->Bytes->size() - input->Position;
    const size_t taken = std::min(left, size_t(count > 0 ? count : 0));
    if (taken > 0) std::memcpy(buffer, input->Bytes->data() + input->Position, taken);  // an empty file has no data()
    input->Position += taken;
    return int(taken);
}

class TGifReader : public TPictureReader {
public:
    TPictureHeader ReadHeader(const String& fileName) override
    {
        FFileName = ExtractFileName(fileName);
        const std::vector<uint8_t> bytes = ReadPictureFile(fileName);
        TGifInput input{&bytes, 0};
        int error = 0;
        GifFileType* gif = DGifOpen(&input, ReadInput, &error);
        if (!gif) Refuse(error);
        try {
            ReadFirstFrame(gif);
        } catch (...) {
            DGifCloseFile(gif, &error);
            throw;
        }
        DGifCloseFile(gif, &error);
        return {FPicture.Width(), FPicture.Height(), 1};
    }

    TBitmap* Decode(TBitmap&, int, int) override { return &FPicture; }

private:
    void ReadFirstFrame(GifFileType* gif)
    {
        int transparent = -1;
        for (;;) {
            GifRecordType record;
            if (DGifGetRecordType(gif, &record) == GIF_ERROR) Refuse(gif->Error);
            if (record == TERMINATE_RECORD_TYPE) Refuse("has no picture");
            if (record == EXTENSION_RECORD_TYPE) {
                int code = 0;
                GifByteType* block = nullptr;
                if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) Refuse(gif->Error);
                // The graphic control block: flags, delay (2), transparent index.
                if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4 && (block[1] & 1)) transparent = block[4];
                while (block)
                    if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) Refuse(gif->Error);
            } else if (record == IMAGE_DESC_RECORD_TYPE) {
                if (DGifGetImageDesc(gif) == GIF_ERROR) Refuse(gif->Error);
                ReadFrame(gif, transparent);
                return;
            }
        }
    }

    void ReadFrame(GifFileType* gif, int transparent)
    {
        const GifImageDesc& frame = gif->Image;
        // The screen, grown to hold the frame where the file says less; both
        // are checked before any memory is taken for them.
        const int64_t right = int64_t(frame.Left) + frame.Width, bottom = int64_t(frame.Top) + frame.Height;
        const int64_t width = std::max<int64_t>(gif->SWidth, right), height = std::max<int64_t>(gif->SHeight, bottom);
        CheckedImageSize(width, height, 24);
        const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
        if (!colours) Refuse("has no colour table");
        FPicture.SetSize(0, 0);
        PrepareBitmap(FPicture, int(width), int(height));
        for (int y = 0; y < FPicture.Height(); ++y)
            std::memset(FPicture.ScanLine(y), 0xFF, size_t(3) * FPicture.Width());
        std::vector<GifPixelType> row(size_t(CheckedRowStride(frame.Width, 8)) + 1);
        // Interlaced rows come in four passes.
        static const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
        const int passes = frame.Interlace ? 4 : 1;
        for (int pass = 0; pass < passes; ++pass) {
            const int start = frame.Interlace ? starts[pass] : 0, step = frame.Interlace ? steps[pass] : 1;
            for (int y = start; y < frame.Height; y += step) {
                if (DGifGetLine(gif, row.data(), frame.Width) == GIF_ERROR) Refuse(gif->Error);
                auto* target = static_cast<uint8_t*>(FPicture.ScanLine(frame.Top + y)) + 3 * size_t(frame.Left);
                for (int x = 0; x < frame.Width; ++x, target += 3) {
                    const int index = row[size_t(x)];
                    if (index == transparent) continue;
                    const GifColorType colour =
                        index < colours->ColorCount ? colours->Colors[index] : GifColorType{0, 0, 0};
                    target[0] = colour.Blue;
                    target[1] = colour.Green;
                    target[2] = colour.Red;
                }
            }
        }
    }

    [[noreturn]] void Refuse(int error) const { Refuse(String("is damaged: ") + (GifErrorString(error) ?: "?")); }
    [[noreturn]] void Refuse(const String& why) const { throw EInvalidGraphic("GIF image " + FFileName + " " + why); }

    String FFileName;
    TBitmap FPicture;
};

}  // namespace

std::unique_ptr<TPictureReader> NewGifReader() { return std::make_unique<TGifReader>(); }
