// Bitmap files kept in tests/regressions/bmp. The test build replays them
// through the BMP fuzz target (regressions.bmp), which reads and draws each
// under the sanitizers; here, what that target leaves open: each file is
// refused with EInvalidGraphic, leaving the bitmap empty, or gives a picture.
// Fails when the folder is missing or empty.
#include <gtest/gtest.h>

#include "base/Streams.h"
#include "graphics/Bitmap.h"
#include "tests/support/RegressionFiles.h"

namespace {

TEST(BmpRegressions, EachFileIsRefusedOrGivesAPicture)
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
    }
}

}  // namespace
