/*
 * Paints test pictures and writes them to disk through each format's own encoder: WebP, TIFF, GIF,
 * HEIF, JPEG XL, and a DNG assembled byte by byte. PhotoLike makes a TRgbPicture, and TurnedLeft
 * and Sampled derive further pictures from it. The Write functions each turn one picture into one
 * file. BitmapOf and PictureOf move pictures to and from 24-bit TBitmaps, so results can be
 * compared pixel by pixel. WriteGif returns the quantized picture its file really holds, because
 * its palette changes the colours. Where a writer checks a library result, a failure throws
 * std::runtime_error.
 */
#pragma once

// Files of the newer formats made by their own libraries' encoders, from
// pictures the tests paint, so that a thumbnail can be held against the
// painted pixels rather than against another decoder's reading.

#include <gif_lib.h>
#include <jxl/encode.h>
#include <libheif/heif.h>
#include <tiffio.h>
#include <webp/encode.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

#include "graphics/Bitmap.h"

// Red, green, blue and, for four channels, alpha bytes, row after row.
struct TRgbPicture {
    // Channels is 3 for RGB or 4 for RGBA; Pixels must hold Width x Height x Channels bytes, which
    // every maker here sizes up front.
    int Width = 0, Height = 0, Channels = 3;
    std::vector<uint8_t> Pixels;
    // Byte offset of a pixel's first channel; for example x = 2, y = 1, Width 4, Channels 3 gives
    // (4 + 2) x 3 = 18. The size_t cast keeps large pictures from overflowing int, and there is no
    // bounds check.
    uint8_t* At(int x, int y) { return &Pixels[(size_t(y) * Width + x) * Channels]; }
    const uint8_t* At(int x, int y) const { return &Pixels[(size_t(y) * Width + x) * Channels]; }
};

// A picture with what photos have: smooth shading, sharp edges, fine
// texture and a little noise; with alpha, a transparent band and a soft
// edge.
inline TRgbPicture PhotoLike(int width, int height, int channels = 3)
{
    // Zero-filled buffer of exactly width x height x channels bytes; every byte is then
    // overwritten by the loop.
    TRgbPicture picture{width, height, channels, std::vector<uint8_t>(size_t(width) * height * channels)};
    // A fixed seed makes every call of the same size paint the same pixels, so tests are
    // repeatable.
    uint32_t noise = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Linear congruential step; unsigned arithmetic wraps modulo 2^32.
            noise = noise * 1103515245 + 12345;
            const double u = double(x) / width, v = double(y) / height;
            const bool disc = std::hypot(u - 0.6, v - 0.4) < 0.25;              // a sharp-edged object
            const double texture = 20 * std::sin(x * 0.9) * std::sin(y * 0.7);  // finer than a thumbnail pixel
            // The top four bits give 0..15, so the noise runs from -8 to 7.
            const int n = int(noise >> 28) - 8;
            uint8_t* p = picture.At(x, y);
            // Clamps to 0..255 before rounding, so shading plus texture plus noise can never wrap
            // a byte.
            auto clamp = [](double value) { return uint8_t(std::lround(std::fmin(255, std::fmax(0, value)))); };
            p[0] = clamp((disc ? 220 : 60 + 150 * u) + texture + n);
            p[1] = clamp((disc ? 90 : 40 + 170 * v) + texture + n);
            p[2] = clamp((disc ? 40 : 200 - 120 * u * v) - texture + n);
            // Alpha is 0 above v = 0.2, ramps to 255 by v = 0.3, then stays opaque; at v = 0.25 it
            // is 127.5, which the cast truncates to 127.
            if (channels == 4) p[3] = uint8_t(v < 0.2 ? 0 : v < 0.3 ? 255 * (v - 0.2) / 0.1 : 255);
        }
    }
    return picture;
}

// The picture as a 24-bit bitmap, alpha over white.
inline std::unique_ptr<TBitmap> BitmapOf(const TRgbPicture& picture)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetSize(picture.Width, picture.Height);
    for (int y = 0; y < picture.Height; ++y) {
        auto* row = static_cast<uint8_t*>(bitmap->ScanLine(y));
        for (int x = 0; x < picture.Width; ++x) {
            const uint8_t* p = picture.At(x, y);
            // Three-channel pictures count as fully opaque, so they are copied unchanged.
            const double a = picture.Channels == 4 ? p[3] / 255.0 : 1.0;
            // The bitmap stores blue, green, red, hence index 2 - c. Blending over white takes,
            // for example, p = 100 at a = 0.5 to 50 + 127.5, which rounds to 178.
            for (int c = 0; c < 3; ++c) row[3 * x + 2 - c] = uint8_t(std::lround(p[c] * a + 255 * (1 - a)));
        }
    }
    return bitmap;
}

// A 24-bit bitmap as red, green, blue bytes.
inline TRgbPicture PictureOf(const TBitmap& bitmap)
{
    // Always three channels: a 24-bit bitmap has no alpha to return.
    TRgbPicture picture{bitmap.Width(), bitmap.Height(), 3,
                        std::vector<uint8_t>(size_t(bitmap.Width()) * bitmap.Height() * 3)};
    for (int y = 0; y < bitmap.Height(); ++y) {
        // Rows are read through ScanLine, so any padding at the end of a bitmap row is skipped.
        const auto* row = static_cast<const uint8_t*>(bitmap.ScanLine(y));
        for (int x = 0; x < bitmap.Width(); ++x)
            for (int c = 0; c < 3; ++c) picture.At(x, y)[c] = row[3 * x + 2 - c];
    }
    return picture;
}

// The picture turned a quarter to the left: what a camera stores for a
// picture that EXIF orientation 6 (a quarter to the right) stands upright.
inline TRgbPicture TurnedLeft(const TRgbPicture& upright)
{
    // Width and height swap; the pixel buffer is copied only to get the right size, since every
    // byte is overwritten below.
    TRgbPicture stored{upright.Height, upright.Width, upright.Channels, upright.Pixels};
    // Stored pixel (x, y) comes from upright (Width - 1 - y, x), so the upright top-right corner
    // lands at the stored top-left.
    for (int y = 0; y < stored.Height; ++y)
        for (int x = 0; x < stored.Width; ++x)
            for (int c = 0; c < upright.Channels; ++c) stored.At(x, y)[c] = upright.At(upright.Width - 1 - y, x)[c];
    return stored;
}

inline void WriteBytes(const std::string& path, const uint8_t* data, size_t size)
{
    // Opens a temporary stream that truncates any existing file and is closed at the end of the
    // statement.
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
}

inline void WriteWebp(const std::string& path, const TRgbPicture& picture, bool lossless)
{
    uint8_t* output = nullptr;
    // Rows are tightly packed, so the stride is just width x channels bytes.
    const int stride = picture.Width * picture.Channels;
    size_t size = 0;
    if (picture.Channels == 4)
        size = lossless ? WebPEncodeLosslessRGBA(picture.Pixels.data(), picture.Width, picture.Height, stride, &output)
                        : WebPEncodeRGBA(picture.Pixels.data(), picture.Width, picture.Height, stride, 90, &output);
    else
        size = lossless ? WebPEncodeLosslessRGB(picture.Pixels.data(), picture.Width, picture.Height, stride, &output)
                        : WebPEncodeRGB(picture.Pixels.data(), picture.Width, picture.Height, stride, 90, &output);
    // libwebp reports failure as a size of zero; on success it owns the output, which WebPFree
    // releases after the copy.
    if (size == 0) throw std::runtime_error("libwebp could not encode");
    WriteBytes(path, output, size);
    WebPFree(output);
}

// How a TIFF writer lays out the picture.
struct TTiffLayout {
    // 8 or 16; WriteTiffPage writes two bytes per sample only when this is 16.
    int BitsPerSample = 8;
    bool Cmyk = false;
    // Written unchanged as the TIFF Orientation tag of every page.
    int Orientation = 1;
    // Pages after the first, each a reduced version of it at this size
    // (painted as the first, sampled).
    std::vector<int> ReducedWidths;
    // Fills the reduced pages with one colour, to tell which page was read.
    bool ReducedPagesFlat = false;
    // Square tiles of this side instead of strips of 16 rows.
    int TileSide = 0;
};

// Writes the page's rows (each rowBytes long, one after another) as tiles.
inline void WriteTiles(TIFF* tiff, const std::vector<uint8_t>& rows, size_t rowBytes, int width, int height, int side)
{
    // Bytes per pixel, recovered from the packed row length.
    const size_t pixelBytes = rowBytes / size_t(width);
    std::vector<uint8_t> tile(size_t(side) * side * pixelBytes);
    for (int top = 0; top < height; top += side) {
        for (int left = 0; left < width; left += side) {
            // Cleared for each tile, so the parts of edge tiles past the picture are zero.
            std::fill(tile.begin(), tile.end(), 0);
            for (int y = 0; y < side && top + y < height; ++y) {
                // Columns of picture inside this tile; for width 100 and side 64, the second tile
                // column copies 36.
                const int across = std::min(side, width - left);
                std::memcpy(&tile[size_t(y) * side * pixelBytes], &rows[size_t(top + y) * rowBytes + left * pixelBytes],
                            size_t(across) * pixelBytes);
            }
            // Each tile is addressed by the pixel coordinates of its top-left corner.
            if (TIFFWriteTile(tiff, tile.data(), uint32_t(left), uint32_t(top), 0, 0) < 0)
                throw std::runtime_error("libtiff could not write a tile");
        }
    }
}

inline void WriteTiffPage(TIFF* tiff, const TRgbPicture& picture, const TTiffLayout& layout, bool reduced)
{
    // CMYK always has four samples, so in that case an alpha channel in the picture is not
    // written.
    const int channels = layout.Cmyk ? 4 : picture.Channels;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(picture.Width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(picture.Height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(layout.BitsPerSample));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(channels));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    if (layout.TileSide > 0) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, uint32_t(layout.TileSide));
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, uint32_t(layout.TileSide));
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(16));
    }
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, uint16_t(layout.Orientation));
    if (reduced) TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, uint32_t(FILETYPE_REDUCEDIMAGE));
    if (layout.Cmyk) {
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
        TIFFSetField(tiff, TIFFTAG_INKSET, INKSET_CMYK);
    } else {
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        if (channels == 4) {
            const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
            TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
        }
    }
    // Bytes per sample: 1 for 8 bits, 2 for 16.
    const size_t bytes = layout.BitsPerSample / 8;
    const size_t rowBytes = size_t(picture.Width) * channels * bytes;
    std::vector<uint8_t> rows(rowBytes * picture.Height);
    for (int y = 0; y < picture.Height; ++y) {
        uint8_t* row = &rows[rowBytes * y];
        for (int x = 0; x < picture.Width; ++x) {
            const uint8_t* p = picture.At(x, y);
            // A fourth sample defaults to opaque; the CMYK branch replaces it with black.
            uint8_t samples[4] = {p[0], p[1], p[2], picture.Channels == 4 ? p[3] : uint8_t(255)};
            // Reduced pages become magenta with their alpha kept, so a thumbnail shows whether a
            // reduced page was read instead of the first.
            if (reduced && layout.ReducedPagesFlat) samples[0] = 255, samples[1] = 0, samples[2] = 255;
            if (layout.Cmyk) {  // black takes what all three share: red = (255 - cyan) x (255 - black) / 255
                // Example: 200, 100, 50 gives most 200, so cyan 0, magenta 255 - 128 = 127, yellow
                // 255 - 64 = 191, black 55; then (255 - 0) x 200 / 255 gives back red 200. A black
                // pixel has most 0, giving 0, 0, 0 and black 255.
                const int most = std::max({samples[0], samples[1], samples[2]});
                for (int c = 0; c < 3; ++c)
                    samples[c] = most ? uint8_t(255 - std::lround(255.0 * samples[c] / most)) : uint8_t(0);
                samples[3] = uint8_t(255 - most);
            }
            for (int c = 0; c < channels; ++c) {
                if (bytes == 2) {
                    // Multiplying by 257 maps 0..255 onto the full 0..65535 range, so 255 becomes
                    // 65535. The value is copied in the machine's byte order.
                    const uint16_t wide = uint16_t(samples[c] * 257);
                    std::memcpy(&row[(size_t(x) * channels + c) * 2], &wide, 2);
                } else {
                    row[size_t(x) * channels + c] = samples[c];
                }
            }
        }
    }
    // Either tiles or strips of 16 rows, matching the tags set above.
    if (layout.TileSide > 0)
        WriteTiles(tiff, rows, rowBytes, picture.Width, picture.Height, layout.TileSide);
    else
        for (int y = 0; y < picture.Height; ++y)
            if (TIFFWriteScanline(tiff, &rows[rowBytes * y], uint32_t(y), 0) < 0)
                throw std::runtime_error("libtiff could not write");
    // Ends this page's directory, so the next WriteTiffPage call starts a new page.
    TIFFWriteDirectory(tiff);
}

// Samples the picture to a smaller width, keeping its shape.
inline TRgbPicture Sampled(const TRgbPicture& picture, int width)
{
    // Height keeps the aspect ratio, rounded; for example 640 x 480 sampled to 160 becomes 120
    // high.
    const int height = int(std::lround(double(picture.Height) * width / picture.Width));
    TRgbPicture small{width, height, picture.Channels, std::vector<uint8_t>(size_t(width) * height * picture.Channels)};
    // Nearest-neighbour sampling: each target pixel takes the source pixel at the integer-scaled
    // coordinate, with no averaging.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::memcpy(small.At(x, y), picture.At(x * picture.Width / width, y * picture.Height / height),
                        size_t(picture.Channels));
    return small;
}

inline void WriteTiff(const std::string& path, const TRgbPicture& picture, const TTiffLayout& layout = {})
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff) throw std::runtime_error("libtiff could not create " + path);
    WriteTiffPage(tiff, picture, layout, false);
    // Reduced pages follow the full page in the order of ReducedWidths, each sampled from the full
    // picture.
    for (int width : layout.ReducedWidths) WriteTiffPage(tiff, Sampled(picture, width), layout, true);
    TIFFClose(tiff);
}

// A GIF of the picture in a 6 x 6 x 6 colour cube; returns the picture as
// the file holds it. With `transparentBand`, the top rows are transparent.
inline TRgbPicture WriteGif(const std::string& path, const TRgbPicture& picture, bool interlaced,
                            int transparentRows = 0, int inset = 0)
{
    // The frame covers the screen but for `inset` pixels on each side,
    // which stay white.
    const int left = inset, top = inset, width = picture.Width - 2 * inset, height = picture.Height - 2 * inset;
    // Starts all white, so the inset border and transparent rows read as white, as over a white
    // background.
    TRgbPicture held{picture.Width, picture.Height, 3,
                     std::vector<uint8_t>(size_t(picture.Width) * picture.Height * 3, 255)};
    // 216 cube colours, each channel a level 0..5 times 51; index = 36r + 6g + b. Entries 216..255
    // stay black and unused, apart from 255.
    std::vector<GifColorType> colours(256, GifColorType{0, 0, 0});
    for (int i = 0; i < 216; ++i)
        colours[i] = {uint8_t(51 * (i / 36)), uint8_t(51 * (i / 6 % 6)), uint8_t(51 * (i % 6))};
    // 255 lies outside the cube, so it can mark transparency without colliding with a real colour.
    const int transparent = 255;
    std::vector<GifPixelType> indexes(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = picture.At(left + x, top + y);
            // Rounds each channel to the nearest cube level; for example 128 gives (128 + 25) / 51
            // = 3, held as 153.
            const int r = (p[0] + 25) / 51, g = (p[1] + 25) / 51, b = (p[2] + 25) / 51;
            // The transparent rows are counted from the top of the frame, not the screen.
            const bool clear = y < transparentRows;
            indexes[size_t(y) * width + x] = GifPixelType(clear ? transparent : 36 * r + 6 * g + b);
            uint8_t* h = held.At(left + x, top + y);
            h[0] = clear ? 255 : uint8_t(51 * r), h[1] = clear ? 255 : uint8_t(51 * g),
            h[2] = clear ? 255 : uint8_t(51 * b);
        }
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (!gif) throw std::runtime_error("giflib could not create " + path);
    // giflib copies the colours into its own map object, which must be freed after the file is
    // closed.
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    // Transparency needs a graphics control extension, which needs GIF89a.
    EGifSetGifVersion(gif, true);
    // A global 256-colour table with background index 0; the frame itself carries no local map.
    EGifPutScreenDesc(gif, picture.Width, picture.Height, 8, 0, map);
    if (transparentRows > 0) {
        // Flag 1 turns on the transparent index in the fourth byte; the delay is zero.
        const GifByteType control[4] = {1, 0, 0, GifByteType(transparent)};
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
    }
    EGifPutImageDesc(gif, left, top, width, height, interlaced, nullptr);
    static const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    // With interlacing, giflib takes rows in the GIF pass order: every eighth from row 0, every
    // eighth from row 4, every fourth from row 2, then every second from row 1.
    for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass)
        for (int y = interlaced ? starts[pass] : 0; y < height; y += interlaced ? steps[pass] : 1)
            EGifPutLine(gif, &indexes[size_t(y) * width], width);
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return held;
}

// HEIC (HEVC) or AVIF (AV1) at a high quality, optionally with a stored
// thumbnail of the given width and an 'irot' turning it a quarter.
inline bool CanWriteHeif(heif_compression_format format) { return heif_have_encoder_for_format(format) != 0; }

// The caller owns the returned image and releases it with heif_image_release.
inline heif_image* HeifImageOf(const TRgbPicture& picture)
{
    heif_image* image = nullptr;
    const bool alpha = picture.Channels == 4;
    heif_image_create(picture.Width, picture.Height, heif_colorspace_RGB,
                      alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &image);
    // One interleaved plane of 8 bits per channel, holding RGB or RGBA as the chroma set above.
    heif_image_add_plane(image, heif_channel_interleaved, picture.Width, picture.Height, 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    // Copied row by row because libheif may pad rows, making the stride larger than width x
    // channels.
    for (int y = 0; y < picture.Height; ++y)
        std::memcpy(plane + size_t(stride) * y, picture.At(0, y), size_t(picture.Width) * picture.Channels);
    return image;
}

// With a thumbnail picture, the file stores it, shrunk to fit a square of
// thumbnailSide, as the primary image's thumbnail.
inline void WriteHeif(const std::string& path, const TRgbPicture& picture, heif_compression_format format,
                      const TRgbPicture* thumbnail = nullptr, int thumbnailSide = 0)
{
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    // The encoder is chosen by format, so a missing HEVC or AV1 encoder throws here; tests check
    // CanWriteHeif first.
    heif_context_get_encoder_for_format(context, format, &encoder);
    if (!encoder) throw std::runtime_error("no libheif encoder");
    // Quality 92 on libheif's 0..100 scale.
    heif_encoder_set_lossy_quality(encoder, 92);
    heif_image* image = HeifImageOf(picture);
    heif_image_handle* handle = nullptr;
    const heif_error encoded = heif_context_encode_image(context, image, encoder, nullptr, &handle);
    if (encoded.code != heif_error_Ok) throw std::runtime_error(encoded.message);
    if (thumbnail) {
        heif_image* small = HeifImageOf(*thumbnail);
        // The thumbnail uses the same encoder and is attached to the primary image's handle; its
        // result is not checked.
        heif_context_encode_thumbnail(context, small, handle, encoder, nullptr, thumbnailSide, nullptr);
        heif_image_release(small);
    }
    heif_context_write_to_file(context, path.c_str());
    // Everything is released only after the write, since the context still refers to the encoded
    // items until then.
    heif_image_handle_release(handle);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
}

inline void WriteJxl(const std::string& path, const TRgbPicture& picture)
{
    JxlEncoder* encoder = JxlEncoderCreate(nullptr);
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = uint32_t(picture.Width);
    info.ysize = uint32_t(picture.Height);
    info.bits_per_sample = 8;
    info.num_color_channels = 3;
    // Alpha, when present, is the single extra channel; both fields must agree.
    info.alpha_bits = picture.Channels == 4 ? 8 : 0;
    info.num_extra_channels = picture.Channels == 4 ? 1 : 0;
    // Lossless frames require the original colour profile to be kept, so this must be true.
    info.uses_original_profile = JXL_TRUE;
    JxlEncoderSetBasicInfo(encoder, &info);
    JxlColorEncoding colour;
    // sRGB in colour, not greyscale.
    JxlColorEncodingSetToSRGB(&colour, JXL_FALSE);
    JxlEncoderSetColorEncoding(encoder, &colour);
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder, nullptr);
    JxlEncoderSetFrameLossless(settings, JXL_TRUE);
    // Channel count follows the picture, 8-bit samples, alignment 0 for tightly packed rows.
    const JxlPixelFormat format{uint32_t(picture.Channels), JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    if (JxlEncoderAddImageFrame(settings, &format, picture.Pixels.data(), picture.Pixels.size()) != JXL_ENC_SUCCESS)
        throw std::runtime_error("libjxl could not take the frame");
    // No more frames follow; output can only be drained after this.
    JxlEncoderCloseInput(encoder);
    std::vector<uint8_t> bytes(64 * 1024);
    uint8_t* next = bytes.data();
    size_t left = bytes.size();
    JxlEncoderStatus status;
    // The output buffer doubles each time the encoder asks for more (64 KiB, then 128 KiB, and so
    // on). The written length is kept as an offset because resize may move the data.
    while ((status = JxlEncoderProcessOutput(encoder, &next, &left)) == JXL_ENC_NEED_MORE_OUTPUT) {
        const size_t used = size_t(next - bytes.data());
        bytes.resize(bytes.size() * 2);
        next = bytes.data() + used;
        left = bytes.size() - used;
    }
    JxlEncoderDestroy(encoder);
    if (status != JXL_ENC_SUCCESS) throw std::runtime_error("libjxl could not encode");
    // The file holds only the bytes the encoder produced, not the whole buffer.
    WriteBytes(path, bytes.data(), size_t(next - bytes.data()));
}

// A DNG as a camera writes one, reduced to what a raw reader looks for: a
// preview JPEG in the first IFD (with the Orientation tag) and a 64 x 64
// 16-bit CFA raw picture of flat grey in a sub-IFD.
inline void WriteDng(const std::string& path, const std::vector<uint8_t>& previewJpeg, int previewWidth,
                     int previewHeight, int orientation)
{
    std::vector<uint8_t> out;
    // Little-endian writers matching the 'II' byte order set in the header.
    auto put16 = [&](size_t at, uint32_t v) { out[at] = uint8_t(v), out[at + 1] = uint8_t(v >> 8); };
    auto put32 = [&](size_t at, uint32_t v) { put16(at, v & 0xFFFF), put16(at + 2, v >> 16); };
    struct TEntry {
        uint16_t Tag, Type;
        uint32_t Count, Value;  // the value itself, or an offset when it does not fit
    };
    // Each IFD is a count, then 12-byte entries, then a zero next-IFD offset that ends the chain.
    auto writeIfd = [&](size_t at, const std::vector<TEntry>& entries) {
        put16(at, uint32_t(entries.size()));
        for (size_t i = 0; i < entries.size(); ++i) {
            const size_t e = at + 2 + 12 * i;
            put16(e, entries[i].Tag), put16(e + 2, entries[i].Type), put32(e + 4, entries[i].Count);
            // A single SHORT sits in the first two bytes of the value field; anything else fits
            // four bytes or is an offset.
            if (entries[i].Type == 3 && entries[i].Count == 1)
                put16(e + 8, entries[i].Value), put16(e + 10, 0);
            else
                put32(e + 8, entries[i].Value);
        }
        put32(at + 2 + 12 * entries.size(), 0);
    };
    const uint32_t side = 64;
    // Fixed layout: IFD0 at 8 (16 entries, ending at 206), the raw IFD at 400 (ending at 550),
    // out-of-line values at 800, raw pixels at 864, and the preview at 864 + 8192 = 9056.
    const size_t ifd0 = 8, raw = 400, data = 800, rawPixels = data + 64;
    const size_t preview = rawPixels + side * side * 2;
    // Zero-filled, so unwritten gaps between blocks are zero bytes.
    out.assign(preview + previewJpeg.size(), 0);
    out[0] = 'I', out[1] = 'I', put16(2, 42), put32(4, uint32_t(ifd0));
    // Out-of-line values: bits per sample (3 shorts), make, model, DNG model.
    put16(data, 8), put16(data + 2, 8), put16(data + 4, 8);
    // ASCII counts include the terminating NUL, hence counts of 5, 7 and 12 in the entries.
    std::memcpy(&out[data + 8], "Test\0", 5);
    std::memcpy(&out[data + 16], "Camera\0", 7);
    std::memcpy(&out[data + 24], "Test Camera\0", 12);
    // Every raw sample is 2000, giving the flat grey 64 x 64 picture.
    for (size_t i = 0; i < side * side; ++i) put16(rawPixels + 2 * i, 2000);
    std::memcpy(&out[preview], previewJpeg.data(), previewJpeg.size());
    // Strip offset, byte count and rows-per-strip equal to previewHeight make the preview one
    // strip; tag 330 points at the raw IFD at offset 400.
    writeIfd(ifd0, {{254, 4, 1, 1},
                    {256, 4, 1, uint32_t(previewWidth)},
                    {257, 4, 1, uint32_t(previewHeight)},
                    {258, 3, 3, uint32_t(data)},
                    {259, 3, 1, 7},
                    {262, 3, 1, 6},
                    {271, 2, 5, uint32_t(data + 8)},
                    {272, 2, 7, uint32_t(data + 16)},
                    {273, 4, 1, uint32_t(preview)},
                    {274, 3, 1, uint32_t(orientation)},
                    {277, 3, 1, 3},
                    {278, 4, 1, uint32_t(previewHeight)},
                    {279, 4, 1, uint32_t(previewJpeg.size())},
                    {330, 4, 1, uint32_t(raw)},
                    {50706, 1, 4, 0x00000401},
                    {50708, 2, 12, uint32_t(data + 24)}});
    // Its strip is the raw pixels: side x side samples of two bytes, 8192 bytes in all.
    writeIfd(raw, {{254, 4, 1, 0},
                   {256, 4, 1, side},
                   {257, 4, 1, side},
                   {258, 3, 1, 16},
                   {259, 3, 1, 1},
                   {262, 3, 1, 32803},
                   {273, 4, 1, uint32_t(rawPixels)},
                   {277, 3, 1, 1},
                   {278, 4, 1, side},
                   {279, 4, 1, side * side * 2},
                   {33421, 3, 2, 0x00020002},
                   {33422, 1, 4, 0x02010100}});
    WriteBytes(path, out.data(), out.size());
}
