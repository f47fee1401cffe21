// JPEG files kept in tests/regressions/jpeg: each is refused with EJPEG, when
// read or when decoded, or decoded and drawn at every scale, never a crash.
// Fails when the folder is missing or empty.
#include <gtest/gtest.h>

#include "base/Streams.h"
#include "graphics/Bitmap.h"
#include "graphics/Canvas.h"
#include "graphics/Jpeg.h"
#include "tests/support/RegressionFiles.h"

namespace {

TEST(JpegRegressions, EachFileIsRefusedOrDrawn)
{
    const std::vector<String> files = RegressionFiles("jpeg");
    ASSERT_FALSE(files.empty()) << "no files in " << RegressionFolder("jpeg");
    for (const String& file : files) {
        SCOPED_TRACE(file);
        TMemoryStream stream;
        stream.LoadFromFile(file);
        TJPEGImage jpeg;
        try {
            jpeg.LoadFromStream(&stream);
            for (TJPEGScale scale : {jsFullSize, jsHalf, jsQuarter, jsEighth}) {
                jpeg.SetScale(scale);
                TBitmap target;
                target.SetPixelFormat(pf24bit);
                target.SetSize(120, 120);
                target.Canvas()->StretchDraw(TRect{0, 0, 120, 120}, &jpeg);
                EXPECT_FALSE(jpeg.Bitmap()->Empty()) << "scale " << scale;
            }
        } catch (const EJPEG&) {
        }
    }
}

}  // namespace
