/*
 * Registers PNG in the table of image formats. A file counts as PNG when its first bytes match the
 * PNG signature. Its reader is a TPngReader, which loads the whole file through a TPNGImage when
 * the header is asked for and hands back that same bitmap as the decoded picture. A PNG graphic is
 * made as a new TPNGImage.
 */
#include "png/PNGFormat.h"

#include <cstring>

#include "graphics/ImageFormats.h"
#include "png/PNGImage.h"

namespace {

bool HasPngSignature(const uint8_t* head, size_t size)
{
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The size test comes first, so a head shorter than eight bytes is refused without memcmp
    // reading past it.
    return size >= sizeof signature && std::memcmp(head, signature, sizeof signature) == 0;
}

// The whole picture is read by ReadHeader and shrunk from the image's own
// bitmap.
class TPngReader : public TPictureReader {
public:
    TPictureHeader ReadHeader(const String& fileName) override
    {
        FPng.LoadFromFile(fileName);
        return {FPng.GetBitmap()->Width(), FPng.GetBitmap()->Height(), 1};
    }
    // The target and sizes are ignored: the result is the bitmap ReadHeader loaded, which stays
    // owned by FPng, so ReadHeader must run first.
    TBitmap* Decode(TBitmap&, int, int) override { return FPng.GetBitmap(); }

private:
    TPNGImage FPng;
};

}  // namespace

namespace PNGImage {

void RegisterFormat()
{
    TImageFormat row;
    row.Description = "Portable Network Graphics";
    row.Extensions = {".png"};
    row.HasSignature = HasPngSignature;
    row.EmptyWithoutSignature = true;
    row.NewReader = []() -> std::unique_ptr<TPictureReader> { return std::make_unique<TPngReader>(); };
    row.NewGraphic = []() -> TGraphic* { return new TPNGImage; };
    row.Shrink = tsPickPixels;
    row.OnWorker = true;
    RegisterImageFormat(std::move(row));
}

}  // namespace PNGImage
