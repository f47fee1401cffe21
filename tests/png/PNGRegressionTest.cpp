// PNG files kept in tests/regressions/png. The test build replays them
// through the PNG fuzz target (regressions.png), which checks, reads and
// draws each under the sanitizers; here, what that target leaves open: each
// file is refused with EInvalidGraphic or gives a picture. Fails when the
// folder is missing or empty.
#include <gtest/gtest.h>

#include "base/Streams.h"
#include "png/PNGImage.h"
#include "tests/support/RegressionFiles.h"

namespace {

TEST(PNGRegressions, EachFileIsRefusedOrGivesAPicture)
{
    const std::vector<String> files = RegressionFiles("png");
    ASSERT_FALSE(files.empty()) << "no files in " << RegressionFolder("png");
    for (const String& file : files) {
        SCOPED_TRACE(file);
        TMemoryStream stream;
        stream.LoadFromFile(file);
        TPNGImage png;
        try {
            png.LoadFromStream(&stream);
        } catch (const EInvalidGraphic&) {
            continue;
        }
        EXPECT_FALSE(png.Empty());
    }
}

}  // namespace
