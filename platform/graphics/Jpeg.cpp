#include "graphics/Jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "base/Streams.h"
#include "graphics/Bitmap.h"
#include "graphics/Limits.h"

TJPEGDefaults JPEGDefaults;

namespace {

// A valid progressive file has a dozen scans; thousands of empty ones would
// each walk the whole coefficient buffer and keep the decoder busy for ages.
constexpr int MaxScans = 500;

// ---------------------------------------------------------------- errors

// libjpeg reports an error by calling error_exit, which must not return. Ours
// longjmps back to Guarded below, the only place that calls setjmp; the
// frames it skips are libjpeg's and the plain stage functions', which hold no
// objects with destructors.
struct TErrorManager {
    jpeg_error_mgr Pub;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
    char Warning[JMSG_LENGTH_MAX];
};

TErrorManager& ErrorOf(j_common_ptr cinfo) { return *reinterpret_cast<TErrorManager*>(cinfo->err); }

[[noreturn]] void ErrorExit(j_common_ptr cinfo)
{
    TErrorManager& error = ErrorOf(cinfo);
    cinfo->err->format_message(cinfo, error.Message);
    std::longjmp(error.Jump, 1);
}

[[noreturn]] void Fail(j_common_ptr cinfo, const char* message)
{
    TErrorManager& error = ErrorOf(cinfo);
    std::snprintf(error.Message, sizeof error.Message, "%s", message);
    std::longjmp(error.Jump, 1);
}

// Warnings about corrupt data are not fatal (missing parts decode grey);
// keep the last one instead of printing it.
void OutputMessage(j_common_ptr cinfo)
{
    cinfo->err->format_message(cinfo, ErrorOf(cinfo).Warning);
}

void InitErrorManager(TErrorManager& error)
{
    jpeg_std_error(&error.Pub);
    error.Pub.error_exit = ErrorExit;
    error.Pub.output_message = OutputMessage;
    error.Message[0] = '\0';
    error.Warning[0] = '\0';
}

// Runs one stage of libjpeg work; false when libjpeg raised an error, whose
// text is then in error.Message.
template <typename Stage>
bool Guarded(TErrorManager& error, Stage& stage)
{
    if (setjmp(error.Jump)) return false;
    stage();
    return true;
}

void LimitScans(j_common_ptr cinfo)
{
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > MaxScans)
        Fail(cinfo, "JPEG image has too many scans");
}

// ---------------------------------------------------------------- decoding

// The libjpeg state of one read. jpeg_destroy_decompress may run more than
// once, so Release is safe after an error and again in the destructor.
struct TDecoder {
    jpeg_decompress_struct Info;
    TErrorManager Error;
    jpeg_progress_mgr Progress;

    TDecoder()
    {
        std::memset(&Info, 0, sizeof Info);
        std::memset(&Progress, 0, sizeof Progress);
        InitErrorManager(Error);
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
        if (!Guarded(Error, stage)) Raise();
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
            Fail(reinterpret_cast<j_common_ptr>(&info), "JPEG decoder stopped early");
        if (target.CmykRow)
            CmykToBgr(target.CmykRow, row, width, info.saw_Adobe_marker, target.Grey);
        else if (expandGrey)
            GreyToBgr(row, width);
    }
    jpeg_finish_decompress(&info);
}

struct TDecodeSettings {
    TJPEGScale Scale;
    TJPEGPerformance Performance;
    TJPEGPixelFormat PixelFormat;
    bool Grayscale;
    bool Smoothing;
};

// Leaves libjpeg's last warning about damaged data in `warning`, empty when
// the data decoded cleanly.
void Decode(const std::vector<uint8_t>& data, const TDecodeSettings& settings, TBitmap& decoded, String& warning)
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
    if (!Guarded(decoder.Error, calc)) decoder.Raise();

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
    if (!Guarded(decoder.Error, read)) decoder.Raise();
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

void ReadHeader(const std::vector<uint8_t>& data, int& width, int& height)
{
    TDecoder decoder;
    decoder.Open(data);
    CheckSize(decoder.Info.image_width, decoder.Info.image_height, 24);
    width = static_cast<int>(decoder.Info.image_width);
    height = static_cast<int>(decoder.Info.image_height);
}

// ---------------------------------------------------------------- encoding

// Collects the compressed bytes in memory taken with malloc, so that nothing
// throws inside libjpeg and the buffer can be freed after an error.
struct TDestination {
    jpeg_destination_mgr Pub;
    JOCTET* Buffer;
    size_t Capacity;
    size_t Length;
};

TDestination& DestinationOf(j_compress_ptr cinfo) { return *reinterpret_cast<TDestination*>(cinfo->dest); }

void InitDestination(j_compress_ptr cinfo)
{
    TDestination& dest = DestinationOf(cinfo);
    dest.Capacity = 16384;
    dest.Buffer = static_cast<JOCTET*>(std::malloc(dest.Capacity));
    if (!dest.Buffer) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    dest.Pub.next_output_byte = dest.Buffer;
    dest.Pub.free_in_buffer = dest.Capacity;
}

boolean EmptyDestination(j_compress_ptr cinfo)
{
    // Called only when the whole buffer is full.
    TDestination& dest = DestinationOf(cinfo);
    const size_t used = dest.Capacity;
    auto* grown = static_cast<JOCTET*>(std::realloc(dest.Buffer, 2 * used));
    if (!grown) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    dest.Buffer = grown;
    dest.Capacity = 2 * used;
    dest.Pub.next_output_byte = dest.Buffer + used;
    dest.Pub.free_in_buffer = dest.Capacity - used;
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo)
{
    TDestination& dest = DestinationOf(cinfo);
    dest.Length = dest.Capacity - dest.Pub.free_in_buffer;
}

struct TEncoder {
    jpeg_compress_struct Info;
    TErrorManager Error;
    TDestination Destination;

    TEncoder()
    {
        std::memset(&Info, 0, sizeof Info);
        std::memset(&Destination, 0, sizeof Destination);
        InitErrorManager(Error);
        Info.err = &Error.Pub;
        Destination.Pub.init_destination = InitDestination;
        Destination.Pub.empty_output_buffer = EmptyDestination;
        Destination.Pub.term_destination = TermDestination;
    }
    ~TEncoder() { Release(); }
    TEncoder(const TEncoder&) = delete;
    TEncoder& operator=(const TEncoder&) = delete;

    void Release()
    {
        jpeg_destroy_compress(&Info);
        std::free(Destination.Buffer);
        Destination.Buffer = nullptr;
    }
};

struct TEncodeSettings {
    int Quality;
    bool Grayscale;
    bool Progressive;
};

void EncodeRows(jpeg_compress_struct& info, const TEncodeSettings& settings, JSAMPROW* rows)
{
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, settings.Quality, TRUE);
    if (settings.Grayscale) jpeg_set_colorspace(&info, JCS_GRAYSCALE);
    if (settings.Progressive) jpeg_simple_progression(&info);
    info.write_JFIF_header = TRUE;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height)
        jpeg_write_scanlines(&info, rows + info.next_scanline, info.image_height - info.next_scanline);
    jpeg_finish_compress(&info);
}

// bitmap is pf24bit and not empty.
std::vector<uint8_t> Encode(TBitmap& bitmap, const TEncodeSettings& settings)
{
    const int height = bitmap.Height();
    std::vector<JSAMPROW> rows(height);
    for (int y = 0; y < height; ++y) rows[y] = static_cast<JSAMPROW>(bitmap.ScanLine(y));

    TEncoder encoder;
    jpeg_compress_struct& info = encoder.Info;
    auto stage = [&] {
        jpeg_create_compress(&info);
        info.dest = &encoder.Destination.Pub;
        info.image_width = static_cast<JDIMENSION>(bitmap.Width());
        info.image_height = static_cast<JDIMENSION>(height);
        // Bitmap rows are blue, green, red.
        info.in_color_space = JCS_EXT_BGR;
        info.input_components = 3;
        EncodeRows(info, settings, rows.data());
    };
    if (!Guarded(encoder.Error, stage)) {
        const String message = encoder.Error.Message;
        encoder.Release();
        throw EJPEG(message);
    }
    const TDestination& dest = encoder.Destination;
    return std::vector<uint8_t>(dest.Buffer, dest.Buffer + dest.Length);
}


}  // namespace

// ---------------------------------------------------------------- TJPEGImage

TJPEGImage::TJPEGImage()
    : FCompressionQuality(JPEGDefaults.CompressionQuality),
      FGrayscale(JPEGDefaults.Grayscale),
      FProgressiveEncoding(JPEGDefaults.ProgressiveEncoding),
      FPerformance(JPEGDefaults.Performance),
      FScale(JPEGDefaults.Scale),
      FSmoothing(JPEGDefaults.Smoothing),
      FPixelFormat(JPEGDefaults.PixelFormat)
{
}

TJPEGImage::~TJPEGImage() = default;

TGraphic* TJPEGImage::Create() const { return new TJPEGImage; }

void TJPEGImage::Assign(TPersistent* source)
{
    if (source == this) return;
    if (!source) {
        FData.reset();
        FSource.reset();
        FDecoded.reset();
        FWidth = FHeight = 0;
        Changed(this);
    } else if (auto* jpeg = dynamic_cast<TJPEGImage*>(source)) {
        std::unique_ptr<TBitmap> bitmap;
        if (jpeg->FSource) {
            bitmap = std::make_unique<TBitmap>();
            bitmap->Assign(jpeg->FSource.get());
        }
        FData = jpeg->FData;  // shared: the bytes never change once held
        FSource = std::move(bitmap);
        FDecoded.reset();
        FWidth = jpeg->FWidth;
        FHeight = jpeg->FHeight;
        FCompressionQuality = jpeg->FCompressionQuality;
        FGrayscale = jpeg->FGrayscale;
        FProgressiveEncoding = jpeg->FProgressiveEncoding;
        FPerformance = jpeg->FPerformance;
        FScale = jpeg->FScale;
        FSmoothing = jpeg->FSmoothing;
        FPixelFormat = jpeg->FPixelFormat;
        Changed(this);
    } else if (auto* source24 = dynamic_cast<TBitmap*>(source)) {
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->Assign(source24);
        bitmap->SetPixelFormat(pf24bit);
        FData.reset();
        FDecoded.reset();
        FWidth = bitmap->Width();
        FHeight = bitmap->Height();
        FSource = bitmap->Empty() ? nullptr : std::move(bitmap);
        Changed(this);
    } else {
        TGraphic::Assign(source);
    }
}

void TJPEGImage::AssignTo(TPersistent* dest)
{
    if (auto* bitmap = dynamic_cast<TBitmap*>(dest))
        bitmap->Assign(Bitmap());
    else
        TGraphic::AssignTo(dest);
}

void TJPEGImage::Draw(TCanvas* canvas, const TRect& rect)
{
    if (GetEmpty() || rect.IsEmpty()) return;
    Bitmap()->Draw(canvas, rect);
}

bool TJPEGImage::GetEmpty() const { return !HasData() && !FSource; }

void TJPEGImage::SetWidth(int) { throw EInvalidGraphic("Cannot change the size of a JPEG image"); }

void TJPEGImage::SetHeight(int) { throw EInvalidGraphic("Cannot change the size of a JPEG image"); }

void TJPEGImage::LoadFromStream(TStream* stream)
{
    const int64_t count = stream->Size() - stream->Position();
    std::vector<uint8_t> data(count > 0 ? static_cast<size_t>(count) : 0);
    if (!data.empty()) stream->ReadBuffer(data.data(), static_cast<int64_t>(data.size()));
    int width = 0, height = 0;
    ReadHeader(data, width, height);
    FData = std::make_shared<const std::vector<uint8_t>>(std::move(data));
    FSource.reset();
    FDecoded.reset();
    FWidth = width;
    FHeight = height;
    Changed(this);
}

void TJPEGImage::SaveToStream(TStream* stream)
{
    JPEGNeeded();
    if (HasData()) stream->WriteBuffer(FData->data(), static_cast<int64_t>(FData->size()));
}

void TJPEGImage::LoadFromClipboardFormat(uint16_t, THandle, HPALETTE) {}

void TJPEGImage::SaveToClipboardFormat(uint16_t&, THandle&, HPALETTE&) {}

void TJPEGImage::JPEGNeeded()
{
    if (HasData() || !FSource) return;
    FData = std::make_shared<const std::vector<uint8_t>>(
        Encode(*FSource, TEncodeSettings{FCompressionQuality, FGrayscale, FProgressiveEncoding}));
    FSource.reset();
}

TBitmap* TJPEGImage::Bitmap()
{
    if (FSource) return FSource.get();
    if (!FDecoded) {
        auto decoded = std::make_unique<TBitmap>();
        DecodeInto(decoded.get());
        FDecoded = std::move(decoded);
    }
    return FDecoded.get();
}

void TJPEGImage::DecodeInto(TBitmap* bitmap)
{
    FDecodeWarning.clear();
    if (FSource)
        bitmap->Assign(FSource.get());
    else if (!HasData())
        bitmap->SetSize(0, 0);
    else
        Decode(*FData, TDecodeSettings{FScale, FPerformance, FPixelFormat, FGrayscale, FSmoothing}, *bitmap,
               FDecodeWarning);
}

void TJPEGImage::DecodingChanged()
{
    FDecoded.reset();
    Changed(this);
}

void TJPEGImage::SetCompressionQuality(int quality)
{
    FCompressionQuality = quality < 1 ? 1 : quality > 100 ? 100 : quality;
}

void TJPEGImage::SetGrayscale(bool grayscale)
{
    if (FGrayscale == grayscale) return;
    FGrayscale = grayscale;
    DecodingChanged();
}

void TJPEGImage::SetProgressiveEncoding(bool progressive) { FProgressiveEncoding = progressive; }

void TJPEGImage::SetPerformance(TJPEGPerformance performance)
{
    if (FPerformance == performance) return;
    FPerformance = performance;
    DecodingChanged();
}

void TJPEGImage::SetScale(TJPEGScale scale)
{
    if (FScale == scale) return;
    FScale = scale;
    DecodingChanged();
}

void TJPEGImage::SetSmoothing(bool smoothing)
{
    if (FSmoothing == smoothing) return;
    FSmoothing = smoothing;
    DecodingChanged();
}

void TJPEGImage::SetPixelFormat(TJPEGPixelFormat format)
{
    if (FPixelFormat == format) return;
    FPixelFormat = format;
    DecodingChanged();
}
