// cache.dat files kept in tests/regressions/cache, loaded as the main window
// loads them. The test build replays them through the cache file fuzz target
// (regressions.cache), which checks under the sanitizers that LoadCache keeps
// whole records that add up to the file and read back the same; here, what
// that target leaves open: the kept file is the original cut back, not
// rewritten, and a second load leaves its bytes as they are. Fails when the
// folder is missing or empty.
#include <gtest/gtest.h>

#include <algorithm>

#include "CacheTestSupport.h"
#include "tests/support/RegressionFiles.h"

namespace {

using CacheRegressionTest = CacheTest;

TEST_F(CacheRegressionTest, EachFileIsCutBackToItsWholeRecordsAndStaysSo)
{
    const std::vector<String> files = RegressionFiles("cache");
    ASSERT_FALSE(files.empty()) << "no files in " << RegressionFolder("cache");
    for (const String& file : files) {
        SCOPED_TRACE(file);
        const TBytes original = ReadFileBytes<TBytes>(file);
        CloseCacheStream(CacheStream);
        WriteFileBytes(CacheFileName, original);
        CacheStream = new TFileStream(CacheFileName, fmOpenReadWrite | fmShareCompat);

        LoadCache();
        const TBytes kept = ReadFileBytes<TBytes>(CacheFileName);
        ASSERT_LE(kept.size(), original.size());
        EXPECT_TRUE(std::equal(kept.begin(), kept.end(), original.begin())) << "the kept records were changed";

        LoadCache();
        EXPECT_EQ(ReadFileBytes<TBytes>(CacheFileName), kept) << "the second load changed the file";
    }
}

}  // namespace
