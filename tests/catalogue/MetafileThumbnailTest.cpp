// Metafiles are played at a few times their thumbnail's size, never at their
// full frame. Their thumbnails must still look like the full frame reduced.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "CacheTestSupport.h"
#include "catalogue/ThumbnailMaker.h"
#include "graphics/Canvas.h"
#include "graphics/Graphic.h"
#include "graphics/Picture.h"
#include "tests/support/AreaReduction.h"
#include "widgets/Application.h"

namespace {

namespace fs = std::filesystem;

constexpr int ThumbSize = 120;

TEST(MetafileThumbnails, LookLikeTheirFullFrameReduced)
{
    Application->Initialize();  // metafile text needs the fonts of a running application
    TThumbnailMaker maker(ThumbSize);
    int compared = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(THUMBVIEW_TESTDATA) / "emf")) {
        const String fileName = entry.path().string();
        SCOPED_TRACE(fileName);
        TPicture picture;
        try {
            picture.LoadFromFile(fileName);
        } catch (const EInvalidGraphic&) {
            continue;
        }
        const TThumbnail thumbnail = maker.Make(fileName);
        EXPECT_EQ(thumbnail.PictureWidth, picture.Width());
        EXPECT_EQ(thumbnail.PictureHeight, picture.Height());
        const std::unique_ptr<TJPEGImage> jpeg(NewJpeg(thumbnail.Jpeg));
        TBitmap made;
        jpeg->DecodeInto(&made);
        made.SetPixelFormat(pf24bit);

        TBitmap full;
        full.SetPixelFormat(pf24bit);
        full.SetSize(picture.Width(), picture.Height());  // white
        full.Canvas()->Draw(0, 0, picture.Graphic());
        TBitmap expected;
        ReduceByArea(full, expected, made.Width(), made.Height());
        EXPECT_LE(MeanAbsoluteDifference(made, expected), 10.0);
        ++compared;
    }
    EXPECT_GE(compared, 55) << "the metafile suite is missing from " << THUMBVIEW_TESTDATA;
}

}  // namespace
