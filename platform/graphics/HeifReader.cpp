// HEIF (HEIC) and AVIF through libheif: the primary image with the file's
// own transformations (rotation, mirroring, cropping) applied by libheif, or
// its stored thumbnail when that still covers the asked size.
#include "graphics/FormatReaders.h"

#include <libheif/heif.h>

#include <cstring>
#include <vector>

#include "base/SysUtils.h"
#include "graphics/Bitmap.h"
#include "graphics/DecodedPixels.h"
#include "graphics/Graphic.h"
#include "graphics/HeifItemSizes.h"
#include "graphics/Limits.h"

namespace {

// Handles and images release themselves on every way out.
struct THandle {
    heif_image_handle* Handle = nullptr;
    ~THandle()
    {
        if (Handle) heif_image_handle_release(Handle);
    }
};
struct TImage {
    heif_image* Image = nullptr;
    ~TImage()
    {
        if (Image) heif_image_release(Image);
    }
};
struct TOptions {
    heif_decoding_options* Options = heif_decoding_options_alloc();
    ~TOptions() { heif_decoding_options_free(Options); }
};

class THeifReader : public TPictureReader {
public:
    THeifReader()
    {
        // Registers libheif's decoders once, before any worker decodes; a
        // failure shows as the read's own error.
        [[maybe_unused]] static const heif_error initialised = heif_init(nullptr);
    }
    ~THeifReader() override { Close(); }

    TPictureHeader ReadHeader(const String& fileName) override
    {
        Close();
        FFileName = ExtractFileName(fileName);
        FData = ReadPictureFile(fileName);
        FContext = heif_context_alloc();
        if (!FContext) throw EOutOfMemory("libheif cannot make its context");
        // Neither side of any image, tile grid included, may pass ours.
        heif_context_set_maximum_image_size_limit(FContext, int(MaxImageSide));
        // Pictures are decoded on the thumbnail workers already.
        heif_context_set_max_decoding_threads(FContext, 0);
        Check(heif_context_read_from_memory_without_copy(FContext, FData.data(), FData.size(), nullptr));
        Check(heif_context_get_primary_image_handle(FContext, &FPrimary));
        const int width = heif_image_handle_get_width(FPrimary), height = heif_image_handle_get_height(FPrimary);
        CheckedBufferSize(width, height, 32);
        heif_item_id primary = 0;
        Check(heif_context_get_primary_image_ID(FContext, &primary));
        CheckDecodingSizes(primary);
        return {width, height, 1};
    }

    TBitmap* Decode(TBitmap& into, int width, int height) override
    {
        THandle thumbnail;
        const heif_image_handle* chosen = FPrimary;
        heif_item_id thumbnailId = 0;
        if (CoveringThumbnail(width, height, thumbnail.Handle, thumbnailId)) {
            CheckDecodingSizes(thumbnailId);
            chosen = thumbnail.Handle;
        }
        const int decodedWidth = heif_image_handle_get_width(chosen);
        const int decodedHeight = heif_image_handle_get_height(chosen);
        CheckedBufferSize(decodedWidth, decodedHeight, 32);
        const bool alpha = heif_image_handle_has_alpha_channel(chosen) != 0;
        TOptions options;
        options.Options->convert_hdr_to_8bit = 1;
        TImage image;
        Check(heif_decode_image(chosen, &image.Image, heif_colorspace_RGB,
                                alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.Options));
        const int imageWidth = heif_image_get_width(image.Image, heif_channel_interleaved);
        const int imageHeight = heif_image_get_height(image.Image, heif_channel_interleaved);
        int stride = 0;
        const uint8_t* pixels = heif_image_get_plane_readonly(image.Image, heif_channel_interleaved, &stride);
        if (!pixels || imageWidth <= 0 || imageHeight <= 0) Refuse("has no picture");
        // A file whose image data is smaller than its header says.
        if (imageWidth < width || imageHeight < height) Refuse("decodes to a smaller picture than it claims");
        PrepareBitmap(into, imageWidth, imageHeight);
        for (int y = 0; y < imageHeight; ++y) {
            auto* target = static_cast<uint8_t*>(into.ScanLine(y));
            const uint8_t* source = pixels + size_t(stride) * y;
            if (alpha)
                PutRgbaOverWhite(source, imageWidth, target);
            else
                PutRgb(source, imageWidth, target);
        }
        return &into;
    }

private:
    // Refuses the file when decoding the item would make libheif or its
    // codecs allocate for a picture beyond the limits. The size libheif
    // reports is only the item's size property; the coded picture, a grid's
    // or an overlay's canvas and the items they are made of may claim far
    // more, and libheif allocates for them before it compares.
    void CheckDecodingSizes(heif_item_id item) const
    {
        try {
            for (const TPictureSize& size : HeifDecodingSizes(FData.data(), FData.size(), item))
                CheckedBufferSize(size.Width, size.Height, 32);
        } catch (const EInvalidGraphic& error) {
            Refuse("is refused: " + error.Message());
        }
    }

    // The smallest stored thumbnail of the primary image that covers the
    // size, left in `thumbnail` with its item number in `id`.
    bool CoveringThumbnail(int width, int height, heif_image_handle*& thumbnail, heif_item_id& id)
    {
        const int count = heif_image_handle_get_number_of_thumbnails(FPrimary);
        if (count <= 0) return false;
        std::vector<heif_item_id> ids(static_cast<size_t>(count));
        heif_image_handle_get_list_of_thumbnail_IDs(FPrimary, ids.data(), count);
        int64_t bestPixels = 0;
        for (heif_item_id candidateId : ids) {
            heif_image_handle* candidate = nullptr;
            if (heif_image_handle_get_thumbnail(FPrimary, candidateId, &candidate).code != heif_error_Ok) continue;
            const int w = heif_image_handle_get_width(candidate), h = heif_image_handle_get_height(candidate);
            const int64_t pixels = int64_t(w) * h;
            if (w >= width && h >= height && (!thumbnail || pixels < bestPixels)) {
                if (thumbnail) heif_image_handle_release(thumbnail);
                thumbnail = candidate;
                id = candidateId;
                bestPixels = pixels;
            } else {
                heif_image_handle_release(candidate);
            }
        }
        return thumbnail != nullptr;
    }

    void Check(const heif_error& error) const
    {
        if (error.code == heif_error_Ok) return;
        // libheif tells a picture beyond our limits as a memory error too.
        if (error.code == heif_error_Memory_allocation_error && error.subcode != heif_suberror_Security_limit_exceeded)
            throw EOutOfMemory("libheif is out of memory");
        Refuse(String("is damaged or not supported: ") + (error.message ? error.message : "?"));
    }

    [[noreturn]] void Refuse(const String& why) const { throw EInvalidGraphic("HEIF image " + FFileName + " " + why); }

    void Close()
    {
        if (FPrimary) heif_image_handle_release(FPrimary);
        FPrimary = nullptr;
        if (FContext) heif_context_free(FContext);
        FContext = nullptr;
    }

    String FFileName;
    std::vector<uint8_t> FData;  // the context reads it in place
    heif_context* FContext = nullptr;
    heif_image_handle* FPrimary = nullptr;
};

}  // namespace

std::unique_ptr<TPictureReader> NewHeifReader() { return std::make_unique<THeifReader>(); }
