// Bitmap files kept in tests/regressions/bmp: each is refused with
// EInvalidGraphic or read and drawn, never a crash. Fails when the folder is
// missing or empty.
#include <gtest/gtest.h>

#include "base/Streams.h"
#include "graphics/Bitmap.h"
#include "graphics/Canvas.h"
#include "tests/support/RegressionFiles.h"

namespace {

TEST(BmpRegressions, EachFileIsRefusedOrDrawn)
{
    const std::vector<String> files = RegressionFiles("bmp");
    ASSERT_FALSE(files.empty()) << "no files in " << RegressionFolder("bmp");
    for (const String& file : files) {
        SCOPED_TRACE(file);
        TMemoryStream stream;
        stream.LoadFromFile(file);
        TBitmap bitmap;
        try {
            bitmap.LoadFromStream(&stream);
        } catch (const EInvalidGraphic&) {
            EXPECT_TRUE(bitmap.Empty()) << "a refused file left a picture behind";
            continue;
        }
        EXPECT_FALSE(bitmap.Empty());
        TBitmap target;
        target.SetPixelFormat(pf24bit);
        target.SetSize(120, 120);
        target.Canvas()->StretchDraw(TRect{0, 0, 120, 120}, &bitmap);
    }
}

}  // namespace
