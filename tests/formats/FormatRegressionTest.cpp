// The damaged files kept in tests/regressions/<reader>/ for the readers of
// the newer formats: each is refused with EInvalidGraphic by the thumbnail
// maker, and none gives a record. Fails when a folder is missing or empty.
#include <gtest/gtest.h>

#include "catalogue/ThumbnailMaker.h"
#include "tests/support/RegressionFiles.h"

namespace {

class FormatRegressionTest : public testing::TestWithParam<const char*> {};

TEST_P(FormatRegressionTest, EachDamagedFileIsRefused)
{
    const std::vector<String> files = RegressionFiles(GetParam());
    ASSERT_FALSE(files.empty()) << "no files in " << RegressionFolder(GetParam());
    TThumbnailMaker maker(120);
    for (const String& file : files) {
        SCOPED_TRACE(file);
        EXPECT_THROW(maker.Make(file), EInvalidGraphic);
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, FormatRegressionTest, testing::Values("webp", "tiff", "gif", "heif", "raw", "jxl"));

}  // namespace
