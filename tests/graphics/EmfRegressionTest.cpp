// Metafiles kept in tests/regressions/emf: each is refused or drawn, never a
// crash. Fails when the folder is missing or empty.
#include <gtest/gtest.h>

#include "EmfTestSupport.h"
#include "base/Streams.h"
#include "graphics/Canvas.h"
#include "tests/support/RegressionFiles.h"

namespace {

TEST(EmfRegressions, EachFileIsRefusedOrDrawn)
{
    const std::vector<String> files = RegressionFiles("emf");
    ASSERT_FALSE(files.empty()) << "no files in " << RegressionFolder("emf");
    for (const String& file : files) {
        SCOPED_TRACE(file);
        TMemoryStream stream;
        stream.LoadFromFile(file);
        TMetafile metafile;
        try {
            metafile.LoadFromStream(&stream);
        } catch (const EInvalidGraphic&) {
            continue;
        }
        // As a thumbnail is drawn, and at the picture's own size where that
        // is small enough to render here.
        TBitmap bitmap;
        bitmap.SetPixelFormat(pf24bit);
        bitmap.SetSize(120, 120);
        bitmap.Canvas()->StretchDraw(TRect{0, 0, 120, 120}, &metafile);
        bitmap.Canvas()->Draw(0, 0, &metafile);
        EXPECT_FALSE(metafile.Empty());
    }
}

}  // namespace
