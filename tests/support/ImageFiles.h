#pragma once

// Test pictures written as image files through the viewer's own writers:
// TBitmap for bitmap files, TPNGImage for PNG, TJPEGImage for JPEG. A test
// that checks a reader against an independent reference makes its files
// otherwise.

#include "base/Streams.h"
#include "base/SysUtils.h"
#include "graphics/Bitmap.h"
#include "graphics/Jpeg.h"
#include "png/PNGImage.h"
#include "tests/support/FileBytes.h"

enum class TImageKind { Bmp, Png, Jpeg };

// The format a file's extension names: .png, .jpg and .jpeg in any case;
// anything else is a bitmap file.
inline TImageKind ImageKindOfName(const String& path)
{
    const String ext = LowerCase(ExtractFileExt(path));
    if (ext == ".png") return TImageKind::Png;
    if (ext == ".jpg" || ext == ".jpeg") return TImageKind::Jpeg;
    return TImageKind::Bmp;
}

inline void SaveImage(TBitmap* bitmap, const String& path, TImageKind kind)
{
    switch (kind) {
    case TImageKind::Bmp: bitmap->SaveToFile(path); break;
    case TImageKind::Png: {
        TPNGImage png;
        png.Assign(bitmap);
        png.SaveToFile(path);
        break;
    }
    case TImageKind::Jpeg: {
        TJPEGImage jpeg;
        jpeg.Assign(bitmap);
        jpeg.SaveToFile(path);
        break;
    }
    }
}

// In the format the file's extension names.
inline void SaveImage(TBitmap* bitmap, const String& path) { SaveImage(bitmap, path, ImageKindOfName(path)); }

// The bytes of a JPEG file of the bitmap.
inline TBytes JpegFileBytes(TBitmap* bitmap)
{
    TJPEGImage jpeg;
    jpeg.Assign(bitmap);
    TMemoryStream stream;
    jpeg.SaveToStream(&stream);
    return TBytes(stream.Memory(), stream.Memory() + stream.Size());
}
