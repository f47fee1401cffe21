#include "graphics/JpegDecoder.h"

#include <cstring>

#include "graphics/Bitmap.h"
#include "graphics/JpegErrors.h"
#include "graphics/Limits.h"

namespace {

// A valid progressive file has a dozen scans; thousands of empty ones would
// each walk the whole coefficient buffer and keep the decoder busy for ages.
constexpr int MaxScans = 500;

void LimitScans(j_common_ptr cinfo)
{
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > MaxScans)
        FailJpeg(cinfo, "JPEG image has too many scans");
}

// The libjpeg state of one read. jpeg_destroy_decompress may run more than
// once, so Release is safe after an error and again in the destructor.
struct TDecoder {
    jpeg_decompress_struct Info;
    TJpegErrors Error;
    jpeg_progress_mgr Progress;

    TDecoder()
    {
        std::memset(&Info, 0, sizeof Info);
        std::memset(&Progress, 0, sizeof Progress);
        InitJpegErrors(Error);
        Info.err = &Error.Pub;
        Progress.progress_monitor = LimitScans;
    }
    ~TDecoder() { Release(); }
    TDecoder(const TDecoder&) = delete;
    TDecoder& operator=(const TDecoder&) = delete;

    void Release() { jpeg_destroy_decompress(&Info); }

    // Releases libjpeg's structures, then raises its error.
    [[noreturn]] void Raise()
    {
        const String message = Error.Message;
        Release();
        throw EJPEG(message);
    }

    // Creates the decompressor over data and reads the header.
    void Open(const std::vector<uint8_t>& data)
    {
        auto stage = [&] {
            jpeg_create_decompress(&Info);
            Info.progress = &Progress;
            Info.mem->max_memory_to_use = MaxImageBytes;
            jpeg_mem_src(&Info, data.data(), static_cast<unsigned long>(data.size()));
            jpeg_read_header(&Info, TRUE);
        };
        if (!RunFenced(Error, stage)) Raise();
    }
};

// Refuses a picture beyond the size limits, with the limits' own message.
void CheckSize(int64_t width, int64_t height, int bitsPerPixel)
{
    try {
        CheckedImageSize(width, height, bitsPerPixel);
    } catch (const EInvalidGraphic& e) {
        throw EJPEG(e.Message());
    }
}

bool IsCmyk(J_COLOR_SPACE space) { return space == JCS_CMYK || space == JCS_YCCK; }

uint8_t Luma(const uint8_t* bgr)
{
    return static_cast<uint8_t>((bgr[0] * 114 + bgr[1] * 587 + bgr[2] * 299 + 500) / 1000);
}

// Adobe writes CMYK inverted (0 is full ink), and so do the files that carry
// its marker; others store plain ink amounts.
void CmykToBgr(const JSAMPLE* cmyk, uint8_t* bgr, int count, bool inverted, bool grey)
{
    for (int i = 0; i < count; ++i, cmyk += 4, bgr += 3) {
        int c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        bgr[0] = static_cast<uint8_t>(y * k / 255);
        bgr[1] = static_cast<uint8_t>(m * k / 255);
        bgr[2] = static_cast<uint8_t>(c * k / 255);
        // libjpeg makes no grey of CMYK itself.
        if (grey) bgr[0] = bgr[1] = bgr[2] = Luma(bgr);
    }
}

// Spreads grey samples at the start of a row over blue, green and red, from
// the end so that no sample is overwritten before it is read.
void GreyToBgr(uint8_t* row, int count)
{
    for (int x = count - 1; x >= 0; --x) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = row[x];
}

// Where the decoder's rows go: the target bitmap's rows, through a buffer
// when CMYK rows are converted, and the colour table of a quantized picture.
struct TDecodeTarget {
    JSAMPROW* Rows;
    JSAMPROW CmykRow;
    bool Grey;
    PALETTEENTRY Palette[256];
    int PaletteCount;
};

void ReadColorMap(const jpeg_decompress_struct& info, TDecodeTarget& target)
{
    const int count = info.actual_number_of_colors;
    for (int i = 0; i < count; ++i) {
        JSAMPLE sample[4];
        for (int c = 0; c < info.out_color_components; ++c) sample[c] = info.colormap[c][i];
        uint8_t bgr[3];
        if (info.out_color_components == 4)
            CmykToBgr(sample, bgr, 1, info.saw_Adobe_marker, target.Grey);
        else if (info.out_color_components == 3)
            bgr[0] = sample[2], bgr[1] = sample[1], bgr[2] = sample[0];
        else
            bgr[0] = bgr[1] = bgr[2] = sample[0];
        target.Palette[i] = PALETTEENTRY{bgr[2], bgr[1], bgr[0], 0};
    }
    target.PaletteCount = count;
}

void DecodeRows(jpeg_decompress_struct& info, TDecodeTarget& target)
{
    jpeg_start_decompress(&info);
    if (info.quantize_colors) ReadColorMap(info, target);
    const int width = static_cast<int>(info.output_width);
    const bool expandGrey = !info.quantize_colors && info.out_color_space == JCS_GRAYSCALE;
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = target.Rows[info.output_scanline];
        JSAMPROW into = target.CmykRow ? target.CmykRow : row;
        // The memory source never suspends, so every call gives a row.
        if (jpeg_read_scanlines(&info, &into, 1) != 1)
            FailJpeg(reinterpret_cast<j_common_ptr>(&info), "JPEG decoder stopped early");
        if (target.CmykRow)
            CmykToBgr(target.CmykRow, row, width, info.saw_Adobe_marker, target.Grey);
        else if (expandGrey)
            GreyToBgr(row, width);
    }
    jpeg_finish_decompress(&info);
}

}  // namespace

void DecodeJpeg(const std::vector<uint8_t>& data, const TJpegDecodeSettings& settings, TBitmap& decoded,
                String& warning)
{
    TDecoder decoder;
    decoder.Open(data);
    jpeg_decompress_struct& info = decoder.Info;
    CheckSize(info.image_width, info.image_height, 24);

    const bool quantize = settings.PixelFormat == jf8Bit;
    const bool cmyk = IsCmyk(info.jpeg_color_space);
    info.scale_num = 1;
    info.scale_denom = 1u << settings.Scale;
    info.do_block_smoothing = settings.Smoothing;
    if (settings.Performance == jpBestSpeed) {
        info.dct_method = JDCT_IFAST;
        info.do_fancy_upsampling = FALSE;
    }
    if (cmyk)
        info.out_color_space = JCS_CMYK;
    else if (settings.Grayscale)
        info.out_color_space = JCS_GRAYSCALE;
    else
        info.out_color_space = quantize ? JCS_RGB : JCS_EXT_BGR;
    if (quantize) {
        info.quantize_colors = TRUE;
        info.two_pass_quantize = FALSE;
        info.desired_number_of_colors = 256;
    }
    auto calc = [&] { jpeg_calc_output_dimensions(&info); };
    if (!RunFenced(decoder.Error, calc)) decoder.Raise();

    const int width = static_cast<int>(info.output_width);
    const int height = static_cast<int>(info.output_height);
    const TPixelFormat format = quantize ? pf8bit : pf24bit;
    if (decoded.Width() != width || decoded.Height() != height || decoded.PixelFormat() != format) {
        // Emptied first: the decoder writes every pixel, so none is worth
        // keeping, converting or moving.
        decoded.SetSize(0, 0);
        decoded.SetPixelFormat(format);
        decoded.SetSize(width, height);
    }
    std::vector<JSAMPROW> rows(height);
    for (int y = 0; y < height; ++y) rows[y] = static_cast<JSAMPROW>(decoded.ScanLine(y));
    std::vector<JSAMPLE> cmykRow(cmyk && !quantize ? 4 * static_cast<size_t>(width) : 0);

    TDecodeTarget target{};
    target.Rows = rows.data();
    target.CmykRow = cmykRow.empty() ? nullptr : cmykRow.data();
    target.Grey = settings.Grayscale;
    auto read = [&] { DecodeRows(info, target); };
    if (!RunFenced(decoder.Error, read)) decoder.Raise();
    warning = decoder.Error.Warning;
    decoder.Release();

    if (quantize) {
        std::vector<uint8_t> buffer(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
        auto* palette = reinterpret_cast<LOGPALETTE*>(buffer.data());
        palette->palVersion = 0x300;
        palette->palNumEntries = static_cast<uint16_t>(target.PaletteCount);
        std::memcpy(palette->palPalEntry, target.Palette, target.PaletteCount * sizeof(PALETTEENTRY));
        decoded.SetPalette(CreatePalette(palette));
    }
}

namespace {

// Reads headers with one decompressor per thread, made once and reset after
// each header: a catalogue of 100,000 thumbnails reads as many headers, and
// making and releasing libjpeg's memory pools was most of that time.
class THeaderReader {
public:
    THeaderReader()
    {
        auto create = [&] {
            jpeg_create_decompress(&FDecoder.Info);
            FDecoder.Info.progress = &FDecoder.Progress;
            FDecoder.Info.mem->max_memory_to_use = MaxImageBytes;
        };
        if (!RunFenced(FDecoder.Error, create)) FDecoder.Raise();
    }

    void Read(const std::vector<uint8_t>& data, int& width, int& height)
    {
        jpeg_decompress_struct& info = FDecoder.Info;
        auto read = [&] {
            jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
            jpeg_read_header(&info, TRUE);
        };
        const bool readOk = RunFenced(FDecoder.Error, read);
        const JDIMENSION w = info.image_width, h = info.image_height;
        // Back to the start, also after an error; the pools stay.
        jpeg_abort_decompress(&info);
        if (!readOk) throw EJPEG(FDecoder.Error.Message);
        CheckSize(w, h, 24);
        width = static_cast<int>(w);
        height = static_cast<int>(h);
    }

private:
    TDecoder FDecoder;
};

}  // namespace

void ReadJpegSize(const std::vector<uint8_t>& data, int& width, int& height)
{
    thread_local THeaderReader reader;
    reader.Read(data, width, height);
}

TJPEGScale CoveringScale(int pictureWidth, int pictureHeight, int width, int height)
{
    for (TJPEGScale scale : {jsEighth, jsQuarter, jsHalf}) {
        const int n = 1 << scale;
        if ((pictureWidth + n - 1) / n >= width && (pictureHeight + n - 1) / n >= height) return scale;
    }
    return jsFullSize;
}
