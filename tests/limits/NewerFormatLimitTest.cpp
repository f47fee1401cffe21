// The damaged files of the newer formats' readers (tests/regressions), some
// of which claim pictures of up to 65535 x 65535 pixels, are refused within
// the memory a header takes: no reader allocates for a claim before it
// checks it against the limits.
#include <gtest/gtest.h>

#include "BoundedLoad.h"
#include "catalogue/ThumbnailMaker.h"
#include "tests/support/RegressionFiles.h"

namespace {

TEST(NewerFormatLimits, DamagedAndLyingFilesAreRefusedWithinTheHeadroom)
{
    for (const char* reader : {"webp", "tiff", "gif", "heif", "raw", "jxl"}) {
        const std::vector<String> files = RegressionFiles(reader);
        EXPECT_FALSE(files.empty()) << reader;
        for (const String& file : files) {
            const TLoadEnd end = BoundedLoad([&] { TThumbnailMaker(120).Make(file); });
            EXPECT_EQ(end, TLoadEnd::Refused) << file << ": " << ToString(end);
        }
    }
}

}  // namespace
