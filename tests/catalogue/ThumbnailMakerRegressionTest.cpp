// Image files kept in tests/regressions/thumbnail, made into thumbnails as a
// build makes a folder's: in name order by one kept maker (metafiles by the
// main thread's). Each gives a thumbnail of at most 120 x 120 pixels or a
// refusal (EInvalidGraphic from a reader, EZeroDivide for no picture), and
// exactly what a fresh maker gives. Fails when the folder is missing or
// empty.
#include <gtest/gtest.h>

#include <memory>

#include "CacheTestSupport.h"
#include "base/Exceptions.h"
#include "catalogue/ThumbnailMaker.h"
#include "tests/support/RegressionFiles.h"

namespace {

// The thumbnail's bytes and size, or the refusal's message.
String Outcome(TThumbnailMaker& maker, const String& fileName)
{
    try {
        const TThumbnail thumbnail = maker.Make(fileName);
        const std::unique_ptr<TJPEGImage> jpeg(NewJpeg(thumbnail.Jpeg));
        EXPECT_TRUE(jpeg->Width() >= 1 && jpeg->Width() <= 120 && jpeg->Height() >= 1 && jpeg->Height() <= 120)
            << jpeg->Width() << " x " << jpeg->Height();
        return String(thumbnail.Jpeg.begin(), thumbnail.Jpeg.end()) + " " + std::to_string(thumbnail.SizeKB);
    } catch (const EInvalidGraphic& e) {
        return "refused: " + e.Message();
    } catch (const EZeroDivide& e) {
        return "refused: " + e.Message();
    }
}

TEST(ThumbnailMakerRegressions, EachFileIsRefusedOrMadeAsByAFreshMaker)
{
    const std::vector<String> files = RegressionFiles("thumbnail");
    ASSERT_FALSE(files.empty()) << "no files in " << RegressionFolder("thumbnail");
    TThumbnailMaker worker(120);
    TThumbnailMaker mainThread(120);
    for (const String& file : files) {
        SCOPED_TRACE(file);
        const String made = Outcome(MadeOnMainThread(file) ? mainThread : worker, file);
        TThumbnailMaker fresh(120);
        EXPECT_TRUE(Outcome(fresh, file) == made) << "a kept maker made it differently from a fresh one";
    }
}

}  // namespace
