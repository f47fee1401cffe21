// WebP through libwebp: the first frame, scaled by libwebp's own decoder
// straight to the asked size, so a large picture is never held whole.
#include "graphics/FormatReaders.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <vector>

#include "base/SysUtils.h"
#include "graphics/Bitmap.h"
#include "graphics/DecodedPixels.h"
#include "graphics/Graphic.h"

namespace {

class TWebpReader : public TPictureReader {
public:
    // Reads the whole file into FData and keeps a pointer to the first frame's bitstream inside
    // it, for Decode to use; the size returned is the frame's full size.
    TPictureHeader ReadHeader(const String& fileName) override
    {
        FFileName = ExtractFileName(fileName);
        FData = ReadPictureFile(fileName);
        const WebPData data{FData.data(), FData.size()};
        WebPDemuxer* demux = WebPDemux(&data);
        if (!demux) Refuse("is damaged or not a WebP file");
        WebPIterator frame;
        // Frame numbers start at 1, so this is the first frame of an animation or the only picture
        // of a still file.
        const bool found = WebPDemuxGetFrame(demux, 1, &frame) != 0;
        if (found) {
            // The frame's payload lies inside FData, which outlives the demuxer.
            FFrame = frame.fragment.bytes;
            FFrameSize = frame.fragment.size;
            WebPDemuxReleaseIterator(&frame);
        }
        WebPDemuxDelete(demux);
        if (!found) Refuse("has no picture");
        WebPBitstreamFeatures features;
        if (WebPGetFeatures(FFrame, FFrameSize, &features) != VP8_STATUS_OK) Refuse("is damaged");
        // Alpha decides Decode's path: with it the frame is decoded to RGBA and blended over
        // white, without it straight to BGR in the bitmap.
        FHasAlpha = features.has_alpha != 0;
        CheckedBufferSize(features.width, features.height, 32);
        return {features.width, features.height, 1};
    }

    TBitmap* Decode(TBitmap& into, int width, int height) override
    {
        WebPDecoderConfig config;
        if (!WebPInitDecoderConfig(&config)) Refuse("cannot be decoded by this libwebp");
        config.options.use_scaling = 1;
        config.options.scaled_width = width;
        config.options.scaled_height = height;
        // The bitmap is sized first, since the BGR path points libwebp at its rows.
        PrepareBitmap(into, width, height);
        std::vector<uint8_t> rgba;
        if (FHasAlpha) {
            rgba.resize(CheckedBufferSize(width, height, 32));
            config.output.colorspace = MODE_RGBA;
            config.output.u.RGBA.rgba = rgba.data();
            config.output.u.RGBA.stride = 4 * width;
            config.output.u.RGBA.size = rgba.size();
        } else {
            // Straight into the bitmap's rows, which lie one after another.
            config.output.colorspace = MODE_BGR;
            config.output.u.RGBA.rgba = static_cast<uint8_t*>(into.ScanLine(0));
            // The stride is the distance from one row to the next; with one row there is no next,
            // so 3 bytes a pixel is used.
            config.output.u.RGBA.stride =
                height > 1 ? int(static_cast<uint8_t*>(into.ScanLine(1)) - static_cast<uint8_t*>(into.ScanLine(0)))
                           : 3 * width;
            config.output.u.RGBA.size = size_t(config.output.u.RGBA.stride) * height;
        }
        // Tells libwebp the output buffers belong to the caller.
        config.output.is_external_memory = 1;
        const VP8StatusCode status = WebPDecode(FFrame, FFrameSize, &config);
        // WebPFreeDecBuffer leaves external memory alone, so this frees only what libwebp itself
        // may hold, on success or failure alike.
        WebPFreeDecBuffer(&config.output);
        if (status != VP8_STATUS_OK) Refuse("is damaged (libwebp status " + IntToStr(int(status)) + ")");
        // The RGBA rows, already at the asked size, are blended over white into the 24-bit rows.
        if (FHasAlpha)
            for (int y = 0; y < height; ++y)
                PutRgbaOverWhite(&rgba[size_t(4) * width * y], width, static_cast<uint8_t*>(into.ScanLine(y)));
        return &into;
    }

private:
    [[noreturn]] void Refuse(const String& why) const { throw EInvalidGraphic("WebP image " + FFileName + " " + why); }

    String FFileName;
    // Owns the bytes FFrame points into; it must stay until the next ReadHeader replaces both.
    std::vector<uint8_t> FData;
    const uint8_t* FFrame = nullptr;
    size_t FFrameSize = 0;
    bool FHasAlpha = false;
};

}  // namespace

std::unique_ptr<TPictureReader> NewWebpReader() { return std::make_unique<TWebpReader>(); }
