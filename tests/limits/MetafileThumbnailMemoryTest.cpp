// A metafile's thumbnail is played at a few times the thumbnail's size: a
// frame of 14,032 x 9,921 pixels, 418 MB at 24 bits, takes far less.
#include <gtest/gtest.h>

#include "BoundedLoad.h"
#include "catalogue/ThumbnailMaker.h"
#include "widgets/Application.h"

namespace {

TEST(MetafileThumbnailMemory, LargeFramesAreNeverPlayedWhole)
{
    Application->Initialize();  // the fonts, before the limit
    for (const char* name : {"l2s_test-038.emf", "lo_rotimage2.emf"}) {
        const String fileName = String(THUMBVIEW_TESTDATA) + "/emf/" + name;
        const TLoadEnd end = BoundedLoad([&] {
            TThumbnailMaker maker(120);
            maker.Make(fileName);
        });
        EXPECT_EQ(end, TLoadEnd::Loaded) << name << ": " << ToString(end);
    }
}

}  // namespace
