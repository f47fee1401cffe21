#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <unistd.h>
#include <vector>

#include "PanelTestSupport.h"
#include "catalogue/ThumbCache.h"
#include "controls/KeptPictures.h"

namespace {

using KeptPictures::KeptPictureCount;

struct TFakeKeeper : KeptPictures::TKeeper {
    ~TFakeKeeper() { KeptPictures::Forget(this); }
    void LetPictureGo() override { ++LetGo; }
    int LetGo = 0;
};

class KeptPicturesTest : public ::testing::Test {
protected:
    // Keepers touched in order, the first the least recent.
    void TouchNew(size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            Keepers.push_back(std::make_unique<TFakeKeeper>());
            KeptPictures::Touch(Keepers.back().get());
        }
    }

    int LetGo(size_t index) const { return Keepers[index]->LetGo; }

    std::vector<std::unique_ptr<TFakeKeeper>> Keepers;
};

TEST_F(KeptPicturesTest, TheLeastRecentGoesBeyondTheCount)
{
    TouchNew(KeptPictureCount);
    EXPECT_EQ(KeptPictures::Count(), KeptPictureCount);
    EXPECT_EQ(LetGo(0), 0);
    TouchNew(2);
    EXPECT_EQ(KeptPictures::Count(), KeptPictureCount);
    EXPECT_EQ(LetGo(0), 1);
    EXPECT_EQ(LetGo(1), 1);
    EXPECT_EQ(LetGo(2), 0);
    // One that let its picture go and draws it again is kept anew.
    KeptPictures::Touch(Keepers[0].get());
    EXPECT_EQ(LetGo(2), 1);
    EXPECT_EQ(LetGo(0), 1);
}

TEST_F(KeptPicturesTest, TouchingMakesItTheMostRecent)
{
    TouchNew(KeptPictureCount);
    KeptPictures::Touch(Keepers[0].get());
    TouchNew(1);
    EXPECT_EQ(LetGo(0), 0);
    EXPECT_EQ(LetGo(1), 1);
}

TEST_F(KeptPicturesTest, ForgottenOnesTakeNoRoom)
{
    TouchNew(KeptPictureCount);
    KeptPictures::Forget(Keepers[5].get());
    KeptPictures::Forget(Keepers[5].get());  // twice is harmless
    EXPECT_EQ(KeptPictures::Count(), KeptPictureCount - 1);
    TouchNew(1);
    for (size_t i = 0; i < Keepers.size(); ++i) EXPECT_EQ(LetGo(i), 0) << i;
    Keepers.clear();
    EXPECT_EQ(KeptPictures::Count(), 0u);
}

// Set by a test that exits: then the last thing the program does is to
// check that every panel forgot its picture as the application object
// deleted it, and to fail when one did not.
bool CheckKeptPicturesAtExit = false;

__attribute__((destructor)) void KeptPicturesAfterEverythingElse()
{
    if (CheckKeptPicturesAtExit && KeptPictures::Count() != 0) _exit(3);
}

// The application object is made before anything of the panels and goes
// after it as the program exits: a panel it owns that drew a picture still
// forgets it then.
TEST(KeptPicturesAtExit, PanelsOfTheApplicationForgetTheirPicturesLast)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto* panel = new TThumbPanelEx(Application);
            panel->SetBounds(0, 0, 120, 120);
            const std::unique_ptr<TJPEGImage> thumbnail = RedBlueJpeg(120, 90);
            TInfoList record;
            record.FileName = "photo.jpg";
            record.Jpeg = thumbnail.get();
            panel->DrawCacheGraphic(&record);
            if (KeptPictures::Count() != 1) _exit(2);
            CheckKeptPicturesAtExit = true;
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
