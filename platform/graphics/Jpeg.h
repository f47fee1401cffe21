#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/Graphic.h"
#include "graphics/JpegDecoder.h"
#include "graphics/JpegException.h"

class TBitmap;

// The settings every new TJPEGImage starts from.
struct TJPEGDefaults {
    int CompressionQuality = 90;
    bool Grayscale = false;
    bool ProgressiveEncoding = false;
    TJPEGPerformance Performance = jpBestQuality;
    TJPEGScale Scale = jsFullSize;
    bool Smoothing = true;
    TJPEGPixelFormat PixelFormat = jf24Bit;
};

extern TJPEGDefaults JPEGDefaults;

// A JPEG picture. It keeps the compressed bytes as they were loaded, or a
// bitmap given with Assign until something needs the bytes (JPEGNeeded,
// SaveToStream); images assigned from one another share the bytes. Drawing decodes once at the current Scale,
// Performance, PixelFormat, Grayscale and Smoothing, and keeps the result until one of them changes. Registered with
// TPicture for .jpg and .jpeg.
class TJPEGImage : public TGraphic {
public:
    TJPEGImage();
    ~TJPEGImage() override;

    TGraphic* Create() const override;
    // From another JPEG image: its bytes or bitmap and its settings. From a
    // bitmap: a 24-bit copy, compressed when needed. Null empties the image.
    void Assign(TPersistent* source) override;

    void Draw(TCanvas* canvas, const TRect& rect) override;
    bool GetEmpty() const override;
    // The size at full scale, whatever Scale is.
    int GetWidth() const override { return FWidth; }
    int GetHeight() const override { return FHeight; }
    // A JPEG image cannot be resized: both raise EInvalidGraphic.
    void SetWidth(int width) override;
    void SetHeight(int height) override;

    // Keeps the bytes from the stream's position to its end and reads their
    // header; EJPEG for data that is not a JPEG image or is too large, and
    // the image is left as it was.
    void LoadFromStream(TStream* stream) override;
    // LoadFromStream for bytes already in memory, which the image takes over.
    void LoadFromBytes(std::vector<uint8_t> data);
    // Writes the compressed bytes, compressing a held bitmap first; an empty
    // image writes nothing.
    void SaveToStream(TStream* stream) override;
    // The clipboard is not supported: both do nothing.
    void LoadFromClipboardFormat(uint16_t format, THandle data, HPALETTE palette) override;
    void SaveToClipboardFormat(uint16_t& format, THandle& data, HPALETTE& palette) override;

    // Compresses a held bitmap now with CompressionQuality, Grayscale and
    // ProgressiveEncoding; the bitmap is then released.
    void JPEGNeeded();
    // The picture at the current settings, decoded on first use and owned by
    // the image: pf24bit, or pf8bit with a palette for jf8Bit. Before
    // compression it is the held bitmap itself; empty for an empty image.
    TBitmap* Bitmap();
    // Decodes the picture at the current settings into the given bitmap,
    // which takes its decoded size and pixel format and keeps its memory
    // when that is large enough; the image keeps no decoded copy. For
    // callers that decode many pictures into one working bitmap. EJPEG for
    // damaged data, which leaves the bitmap's pixels undefined.
    void DecodeInto(TBitmap* bitmap);
    // libjpeg's warning about damaged data from the latest decode (the parts
    // it could not read come out grey); empty when the data decoded cleanly.
    const String& DecodeWarning() const { return FDecodeWarning; }

    int CompressionQuality() const { return FCompressionQuality; }
    void SetCompressionQuality(int quality);  // 1 to 100
    bool Grayscale() const { return FGrayscale; }
    void SetGrayscale(bool grayscale);
    bool ProgressiveEncoding() const { return FProgressiveEncoding; }
    void SetProgressiveEncoding(bool progressive);
    TJPEGPerformance Performance() const { return FPerformance; }
    void SetPerformance(TJPEGPerformance performance);
    TJPEGScale Scale() const { return FScale; }
    void SetScale(TJPEGScale scale);
    bool Smoothing() const { return FSmoothing; }
    void SetSmoothing(bool smoothing);
    TJPEGPixelFormat PixelFormat() const { return FPixelFormat; }
    void SetPixelFormat(TJPEGPixelFormat format);

protected:
    // To a bitmap: the decoded picture.
    void AssignTo(TPersistent* dest) override;

private:
    // Drops the decoded picture after a change of a decoding setting.
    void DecodingChanged();
    bool HasData() const { return FData && !FData->empty(); }

    // Shared by the images assigned from one another.
    std::shared_ptr<const std::vector<uint8_t>> FData;
    std::unique_ptr<TBitmap> FSource;   // assigned, not compressed yet
    std::unique_ptr<TBitmap> FDecoded;  // at the current settings
    String FDecodeWarning;
    int FWidth = 0;
    int FHeight = 0;

    int FCompressionQuality;
    bool FGrayscale;
    bool FProgressiveEncoding;
    TJPEGPerformance FPerformance;
    TJPEGScale FScale;
    bool FSmoothing;
    TJPEGPixelFormat FPixelFormat;
};
