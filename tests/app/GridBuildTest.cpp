// A first visit: the grid stands at once, each panel showing its file's
// name until its thumbnail is made; the thumbnails in view come first, and
// cache.dat comes out the same whatever was in view.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "PumpHook.h"
#include "WindowTestSupport.h"
#include "catalogue/ThumbnailPipeline.h"
#include "graphics/Picture.h"
#include "tests/support/CacheRecords.h"
#include "tests/support/FileBytes.h"
#include "widgets/ComCtrls.h"
#include "widgets/ExtCtrls.h"
#include "widgets/StdCtrls.h"

namespace {

class GridBuildTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        SavedWorkers = ThumbnailWorkers;
    }
    void TearDown() override
    {
        ThumbnailWorkers = SavedWorkers;
        MainWindowTest::TearDown();
    }

    // Photo-sized pictures, so that making them takes a while: count files
    // named img000.jpg on, each of its own colour.
    std::vector<String> WritePhotos(int count)
    {
        std::vector<String> names;
        for (int i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "img%03d.jpg", i);
            names.push_back(name);
            TBitmap bitmap;
            bitmap.SetPixelFormat(pf24bit);
            bitmap.SetSize(800, 600);
            bitmap.Canvas()->Brush()->SetColor(RGB(i * 37 % 256, i * 91 % 256, 200));
            bitmap.Canvas()->FillRect(Rect(0, 0, 800, 600));
            SaveImage(&bitmap, Folder / name);
            SetModified(Folder / name, 1600000000 + i);
        }
        return names;
    }

    static bool ShowsPicture(TThumbPanelEx* panel) { return panel->image->Picture()->Graphic() != nullptr; }

    // The window's panel captioned `name`, wherever it is; null for none.
    TThumbPanelEx* PanelOf(const String& name) const
    {
        for (int i = 0; i < Window->ComponentCount(); ++i)
            if (auto* panel = dynamic_cast<TThumbPanelEx*>(Window->Components(i)))
                if (panel->label->Caption() == name) return panel;
        return nullptr;
    }

    int PanelsOnTheWindow() const
    {
        int count = 0;
        for (int i = 0; i < Window->ComponentCount(); ++i)
            count += dynamic_cast<TThumbPanelEx*>(Window->Components(i)) != nullptr;
        return count;
    }

    std::vector<String> Captions() const
    {
        std::vector<String> captions;
        for (TThumbPanelEx* panel : Panels()) captions.push_back(panel->label->Caption());
        return captions;
    }

    int SavedWorkers = 0;
};

// Scrolled to the end as the build begins: the last file's thumbnail is on
// the screen while the records written are still far from it. The finished
// grid and cache.dat are those of a build that nobody scrolled.
TEST_F(GridBuildTest, ThumbnailsInViewComeFirstAndTheCatalogueComesOutTheSame)
{
    ThumbnailWorkers = 1;
    const std::vector<String> names = WritePhotos(60);
    String inOrder;
    for (const bool scrolled : {false, true}) {
        SCOPED_TRACE(scrolled ? "scrolled to the end" : "left at the top");
        std::remove(CacheFile().c_str());
        Start();
        int writtenWhenTheEndShowed = -1;
        bool lastPendingWithItsName = false;
        TPumpHook hook([&] {
            if (!scrolled || Window->ProgressBar1 == nullptr) return false;
            Window->VertScrollBar()->SetPosition(1 << 20);
            TThumbPanelEx* last = PanelOf(names.back());
            if (last == nullptr) return false;
            if (!ShowsPicture(last)) {
                lastPendingWithItsName = true;
                return false;
            }
            writtenWhenTheEndShowed = Window->ProgressBar1->Position();
            return true;
        });
        ChooseLoad();

        EXPECT_TRUE(Errors.empty()) << Errors.front();
        EXPECT_EQ(Captions(), names);
        for (size_t i = 0; i < Panels().size(); ++i) {
            EXPECT_EQ(Panels()[i]->Left(), 8 + int(i % 3) * 128) << i;
            EXPECT_EQ(Panels()[i]->Top(), 8 + int(i / 3) * 128) << i;
            EXPECT_TRUE(ShowsPicture(Panels()[i])) << i;
        }
        EXPECT_EQ(PanelsOnTheWindow(), Window->PanelList->Count()) << "panels left over";
        EXPECT_FALSE(Window->Load1->Enabled());
        if (scrolled) {
            EXPECT_TRUE(hook.Done());
            EXPECT_TRUE(lastPendingWithItsName);
            EXPECT_GE(writtenWhenTheEndShowed, 0);
            EXPECT_LT(writtenWhenTheEndShowed, 30) << "the end waited for the files before it";
            EXPECT_TRUE(ReadFileBytes(CacheFile()) == inOrder) << "cache.dat differs from the one made in order";
        } else {
            inOrder = ReadFileBytes(CacheFile());
        }
        CloseWindow();
    }
    std::vector<String> cached;
    for (const TRawRecord& record : ParseRecords(ReadFileBytes<TBytes>(CacheFile()))) cached.push_back(record.Name);
    EXPECT_EQ(cached, names);
}

// Files whose thumbnails cannot be made get no record and no panel: the
// panels after them close up, and the grid is that of the finished
// catalogue.
TEST_F(GridBuildTest, PanelsCloseUpOverFilesThatCannotBeThumbnailed)
{
    const std::vector<String> names = WritePhotos(8);
    WriteFileBytes(Folder / names[1], "not a picture");
    WriteFileBytes(Folder / names[5], "");
    Start();
    ChooseLoad();

    EXPECT_TRUE(Errors.empty()) << Errors.front();
    const std::vector<String> kept = {names[0], names[2], names[3], names[4], names[6], names[7]};
    EXPECT_EQ(Captions(), kept);
    for (size_t i = 0; i < Panels().size(); ++i) {
        EXPECT_EQ(Panels()[i]->Left(), 8 + int(i % 3) * 128) << i;
        EXPECT_EQ(Panels()[i]->Top(), 8 + int(i / 3) * 128) << i;
    }
    EXPECT_EQ(PanelsOnTheWindow(), 6);

    Restart();
    ChooseLoad();
    EXPECT_EQ(Captions(), kept);
}

}  // namespace
