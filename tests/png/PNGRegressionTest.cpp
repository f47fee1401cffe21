// PNG files kept in tests/regressions/png: each is refused with
// EInvalidGraphic or read and drawn, never a crash. Fails when the folder is
// missing or empty.
#include <gtest/gtest.h>

#include "base/Streams.h"
#include "graphics/Bitmap.h"
#include "graphics/Canvas.h"
#include "png/PNGImage.h"
#include "tests/support/RegressionFiles.h"

namespace {

TEST(PNGRegressions, EachFileIsRefusedOrDrawn)
{
    const std::vector<String> files = RegressionFiles("png");
    ASSERT_FALSE(files.empty()) << "no files in " << RegressionFolder("png");
    for (const String& file : files) {
        SCOPED_TRACE(file);
        TPNGImage png;
        png.IsFileType(file);  // the check a folder's files go through first
        TMemoryStream stream;
        stream.LoadFromFile(file);
        try {
            png.LoadFromStream(&stream);
        } catch (const EInvalidGraphic&) {
            continue;
        }
        EXPECT_FALSE(png.Empty());
        TBitmap target;
        target.SetPixelFormat(pf24bit);
        target.SetSize(120, 120);
        target.Canvas()->StretchDraw(TRect{0, 0, 120, 120}, &png);
    }
}

}  // namespace
