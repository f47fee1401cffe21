// GIF through giflib: the first frame, on white, with its transparent colour
// left white, averaged down to the asked size as its rows are decoded.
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
#include "graphics/RowAverager.h"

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

// Scans to the first frame in ReadHeader; Decode reads its rows and averages
// them down to the asked size as they come, holding no picture-sized bitmap
// (an interlaced frame holds its colour indexes, a byte a pixel).
class TGifReader : public TPictureReader {
public:
    ~TGifReader() override { Close(); }

    TPictureHeader ReadHeader(const String& fileName) override
    {
        Close();
        FFileName = ExtractFileName(fileName);
        FBytes = ReadPictureFile(fileName);
        FInput = {&FBytes, 0};
        int error = 0;
        FGif = DGifOpen(&FInput, ReadInput, &error);
        if (!FGif) Refuse(error);
        FindFirstFrame();
        const GifImageDesc& frame = FGif->Image;
        // The screen, grown to hold the frame where the file says less; both
        // are checked before any memory is taken for them.
        const int64_t right = int64_t(frame.Left) + frame.Width, bottom = int64_t(frame.Top) + frame.Height;
        const int64_t width = std::max<int64_t>(FGif->SWidth, right), height = std::max<int64_t>(FGif->SHeight, bottom);
        CheckedImageSize(width, height, 24);
        FColours = frame.ColorMap ? frame.ColorMap : FGif->SColorMap;
        if (!FColours) Refuse("has no colour table");
        FWidth = int(width);
        FHeight = int(height);
        return {FWidth, FHeight, 1};
    }

    TBitmap* Decode(TBitmap& into, int width, int height) override
    {
        if (!FGif) Refuse("has no picture");
        if (FWidth == 0 || FHeight == 0) {  // nothing to average
            PrepareBitmap(into, FWidth, FHeight);
            return &into;
        }
        TRowAverager rows(FWidth, FHeight, into, std::clamp(width, 1, FWidth), std::clamp(height, 1, FHeight));
        const GifImageDesc& frame = FGif->Image;
        std::vector<GifPixelType> indexes(frame.Interlace ? CheckedBufferSize(frame.Width, frame.Height, 8)
                                                          : size_t(CheckedRowStride(frame.Width, 8)) + 1);
        if (frame.Interlace) ReadInterlaced(indexes.data());
        std::vector<uint8_t> row(3 * size_t(FWidth));
        for (int y = 0; y < FHeight; ++y) {
            std::memset(row.data(), 0xFF, row.size());
            if (y >= frame.Top && y - frame.Top < frame.Height) {
                const GifPixelType* line = indexes.data();
                if (frame.Interlace)
                    line += size_t(frame.Width) * size_t(y - frame.Top);
                else if (DGifGetLine(FGif, indexes.data(), frame.Width) == GIF_ERROR)
                    Refuse(FGif->Error);
                PutColours(line, frame.Width, &row[3 * size_t(frame.Left)]);
            }
            rows.AddRow(row.data());
        }
        Close();
        return &into;
    }

private:
    void FindFirstFrame()
    {
        FTransparent = -1;
        for (;;) {
            GifRecordType record;
            if (DGifGetRecordType(FGif, &record) == GIF_ERROR) Refuse(FGif->Error);
            if (record == TERMINATE_RECORD_TYPE) Refuse("has no picture");
            if (record == EXTENSION_RECORD_TYPE) {
                int code = 0;
                GifByteType* block = nullptr;
                if (DGifGetExtension(FGif, &code, &block) == GIF_ERROR) Refuse(FGif->Error);
                // The graphic control block: flags, delay (2), transparent index.
                if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4 && (block[1] & 1)) FTransparent = block[4];
                while (block)
                    if (DGifGetExtensionNext(FGif, &block) == GIF_ERROR) Refuse(FGif->Error);
            } else if (record == IMAGE_DESC_RECORD_TYPE) {
                if (DGifGetImageDesc(FGif) == GIF_ERROR) Refuse(FGif->Error);
                return;
            }
        }
    }

    // Interlaced rows come in four passes.
    void ReadInterlaced(GifPixelType* indexes)
    {
        const GifImageDesc& frame = FGif->Image;
        static const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = starts[pass]; y < frame.Height; y += steps[pass])
                if (DGifGetLine(FGif, indexes + size_t(frame.Width) * y, frame.Width) == GIF_ERROR) Refuse(FGif->Error);
    }

    // A frame's row of colour indexes over a white row; the transparent
    // colour leaves it white.
    void PutColours(const GifPixelType* line, int width, uint8_t* target) const
    {
        for (int x = 0; x < width; ++x, target += 3) {
            const int index = line[x];
            if (index == FTransparent) continue;
            const GifColorType colour = index < FColours->ColorCount ? FColours->Colors[index] : GifColorType{0, 0, 0};
            target[0] = colour.Blue;
            target[1] = colour.Green;
            target[2] = colour.Red;
        }
    }

    [[noreturn]] void Refuse(int error) const { Refuse(String("is damaged: ") + (GifErrorString(error) ?: "?")); }
    [[noreturn]] void Refuse(const String& why) const { throw EInvalidGraphic("GIF image " + FFileName + " " + why); }

    void Close()
    {
        int error = 0;
        if (FGif) DGifCloseFile(FGif, &error);
        FGif = nullptr;
    }

    String FFileName;
    std::vector<uint8_t> FBytes;  // giflib reads them through FInput
    TGifInput FInput{};
    GifFileType* FGif = nullptr;
    const ColorMapObject* FColours = nullptr;
    int FTransparent = -1;
    int FWidth = 0, FHeight = 0;
};

}  // namespace

std::unique_ptr<TPictureReader> NewGifReader() { return std::make_unique<TGifReader>(); }
