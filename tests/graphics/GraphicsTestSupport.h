#pragma once

#include <cstdlib>
#include <ftw.h>
#include <stdexcept>
#include <unistd.h>

#include "graphics/Bitmap.h"
#include "graphics/Canvas.h"

// A fresh folder for one test, removed with everything in it afterwards.
class TempFolder {
public:
    TempFolder()
    {
        const char* tmp = std::getenv("TMPDIR");
        String pattern = String(tmp && *tmp ? tmp : "/tmp") + "/graphics_tests.XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        FPath = pattern;
    }
    ~TempFolder() { nftw(FPath.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    String operator/(const String& name) const { return FPath + "/" + name; }

private:
    static int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
    {
        remove(path);
        return 0;
    }
    String FPath;
};

// A bitmap of the given format and size whose pixels are all `color`.
inline void MakeBitmap(TBitmap& bitmap, TPixelFormat format, int width, int height, TColor color = clWhite)
{
    bitmap.SetPixelFormat(format);
    bitmap.Canvas()->Brush()->SetColor(color);
    bitmap.SetSize(width, height);
}
