#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "base/Types.h"
#include "graphics/PictureReader.h"

class TGraphic;

// How the thumbnail maker brings a decoded picture down to its thumbnail.
enum TThumbnailShrink {
    tsPickPixels,  // passes of at most 4:1 that pick pixels (BMP, JPEG, PNG)
    tsAverage,     // one averaging step
};

// One image format: one row of the table that the folder scan, the thumbnail
// maker, the thumbnail panel and TPicture read.
struct TImageFormat {
    String Description;
    std::vector<String> Extensions;  // lower case, with their dot
    // Whether the file's first SignatureSize bytes (fewer for a shorter file)
    // may begin this format; null where the reader tells bad data itself.
    bool (*HasSignature)(const uint8_t* head, size_t size) = nullptr;
    // A file without the signature has an empty picture (0 x 0) rather than
    // being refused.
    bool EmptyWithoutSignature = false;
    std::unique_ptr<TPictureReader> (*NewReader)() = nullptr;
    // The class TPicture loads the format into.
    TGraphic* (*NewGraphic)() = nullptr;
    TThumbnailShrink Shrink = tsAverage;
    // False for formats drawn with fonts, which only the thread of the user
    // interface may do.
    bool OnWorker = true;
};

// How many bytes of a file's head HasSignature is given.
constexpr size_t SignatureSize = 32;

// The rows: the formats of the class library, then those registered. Rows
// stay where they are.
const std::deque<TImageFormat>& ImageFormats();
// The row of the file name's extension, in any case; null when none has it.
const TImageFormat* FindImageFormat(const String& fileName);
// Adds the row of a format read by a library above the class library (PNG).
// Registering a description again does nothing.
void RegisterImageFormat(TImageFormat format);

// Whether the named file begins as the format's signature says (true for a
// format without one); EFOpenError when it cannot be opened.
bool HasFormatSignature(const TImageFormat& format, const String& fileName);
// Raises EInvalidGraphic naming the file when it lacks the format's signature.
void CheckFormatSignature(const TImageFormat& format, const String& fileName);
