#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <ostream>
#include <sys/stat.h>
#include <vector>

#include "PumpHook.h"
#include "WindowTestSupport.h"
#include "base/Lists.h"
#include "base/SysUtils.h"
#include "catalogue/FolderScan.h"
#include "controls/ThumbPanelEx.h"
#include "graphics/Bitmap.h"
#include "graphics/Canvas.h"
#include "graphics/Jpeg.h"
#include "png/PNGImage.h"
#include "tests/support/CacheRecords.h"
#include "tests/support/FileBytes.h"
#include "widgets/ComCtrls.h"
#include "widgets/ExtCtrls.h"
#include "widgets/Menus.h"
#include "widgets/Simulate.h"
#include "widgets/StdCtrls.h"

namespace {

// The grid of the first seven panels.
const std::vector<TPoint> GridCorners = {{8, 8}, {136, 8}, {264, 8}, {8, 136}, {136, 136}, {264, 136}, {8, 264}};

// A window over a folder of images, driven through its File menu.
class LoadTest : public MainWindowTest {
protected:
    // Images "img00.bmp", "img01.png", "img02.jpg", ... in turn, of one colour,
    // each dated a second after the one before. Returns their names, which
    // sort in this order.
    std::vector<String> WriteImages(int count, TColor color = clRed)
    {
        static const char* const extensions[] = {".bmp", ".png", ".jpg"};
        std::vector<String> names;
        for (int i = 0; i < count; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "img%02d%s", i, extensions[i % 3]);
            WriteSolidImage(Folder / name, color, i);
            names.push_back(name);
        }
        return names;
    }

    // Every panel the window owns, of this load and earlier ones.
    std::vector<TThumbPanelEx*> OwnedPanels() const
    {
        std::vector<TThumbPanelEx*> panels;
        for (int i = 0; i < Window->ComponentCount(); ++i)
            if (auto* panel = dynamic_cast<TThumbPanelEx*>(Window->Components(i))) panels.push_back(panel);
        return panels;
    }

    // Panels still being set up: a load places its panel on the window only
    // once the picture is drawn.
    int PanelsInTheMaking() const
    {
        int count = 0;
        for (TThumbPanelEx* panel : OwnedPanels()) count += panel->Parent() == nullptr;
        return count;
    }

    int PanelCount() const { return Window->PanelList->Count(); }

    // The file names of cache.dat's records, in file order, read by the
    // record layout; a file that does not end after a whole record throws.
    std::vector<String> CachedNames() const
    {
        std::vector<String> names;
        for (const TRawRecord& record : ParseRecords(ReadFileBytes<TBytes>(CacheFile()))) names.push_back(record.Name);
        return names;
    }

    // Closes the window from inside a pump of a running load: the catalogue
    // must stay until the load returns.
    void CloseInsideTheLoad()
    {
        SimulateWindowClose(Window);
        EXPECT_FALSE(Window->Showing());
        EXPECT_NE(ThumbList, nullptr) << "released under a running load";
        EXPECT_NE(FolderFiles, nullptr) << "released under a running load";
        ClosedInside = true;
    }

    bool ClosedInside = false;
};

struct TGridCase {
    const char* Name;
    bool FromCache;  // a second run, over the cache.dat the first one made
};

void PrintTo(const TGridCase& c, std::ostream* os) { *os << c.Name; }

class GridTest : public LoadTest, public ::testing::WithParamInterface<TGridCase> {};

TEST_P(GridTest, SevenImagesFillTwoRowsAndOnePanel)
{
    const std::vector<String> names = WriteImages(7);
    Start();
    if (GetParam().FromCache) {
        ChooseLoad();
        Restart();
        ASSERT_TRUE(Window->CacheValid);
    }
    ChooseLoad();

    EXPECT_TRUE(Errors.empty()) << Errors.front();
    EXPECT_EQ(CachedNames(), names);
    const std::vector<TThumbPanelEx*> panels = Panels();
    ASSERT_EQ(panels.size(), 7u);
    for (size_t i = 0; i < panels.size(); ++i) {
        SCOPED_TRACE(names[i]);
        TThumbPanelEx* panel = panels[i];
        EXPECT_EQ(panel->Left(), GridCorners[i].X);
        EXPECT_EQ(panel->Top(), GridCorners[i].Y);
        EXPECT_EQ(panel->Width(), 120);
        EXPECT_EQ(panel->Height(), 120);
        EXPECT_EQ(panel->Owner(), Window);
        EXPECT_EQ(panel->Parent(), Window);
        EXPECT_EQ(panel->Color(), clWhite);
        EXPECT_EQ(panel->FrameColor(), clBtnFace);
        EXPECT_EQ(panel->Quality, sqBest);
        EXPECT_EQ(panel->label->Caption(), names[i]);
        // Either way the record's thumbnail is drawn without a look at the
        // file.
        EXPECT_FALSE(panel->CanLoad);
        EXPECT_EQ(panel->image->Width(), 40);
        EXPECT_EQ(panel->image->Height(), 30);
    }
    EXPECT_FALSE(Window->Load1->Enabled());
    EXPECT_EQ(Window->ProgressBar1, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Load, GridTest, ::testing::Values(TGridCase{"built", false}, TGridCase{"from_cache", true}),
                         [](const auto& info) { return String(info.param.Name); });

// A complete load greys Load out: choosing it again does nothing.
TEST_F(LoadTest, EmptyFolderMakesAnEmptyCacheAndNoPanel)
{
    Start();
    ChooseLoad();
    EXPECT_TRUE(Errors.empty());
    EXPECT_TRUE(FileExists(CacheFile()));
    EXPECT_EQ(ReadFileBytes(CacheFile()), "");
    EXPECT_TRUE(OwnedPanels().empty());
    EXPECT_EQ(PanelCount(), 0);
    EXPECT_FALSE(Window->Load1->Enabled());

    WriteImages(2);
    ChooseLoad();
    EXPECT_EQ(ReadFileBytes(CacheFile()), "");
    EXPECT_TRUE(OwnedPanels().empty());
}

// The files are repainted blue under their old names and times: the
// catalogue still matches them, so it is left alone and the panels show
// the red thumbnails it stored.
TEST_F(LoadTest, UnchangedFolderDrawsTheStoredThumbnails)
{
    const std::vector<String> names = WriteImages(4, clRed);
    Start();
    ChooseLoad();
    Restart();
    const String cache = ReadFileBytes(CacheFile());
    for (size_t i = 0; i < names.size(); ++i) WriteSolidImage(Folder / names[i], clBlue, static_cast<int>(i));

    ChooseLoad();

    EXPECT_TRUE(Errors.empty());
    EXPECT_EQ(ReadFileBytes(CacheFile()), cache);
    EXPECT_FALSE(FileExists(Folder / "tmp.dat"));
    ASSERT_EQ(PanelCount(), 4);
    for (TThumbPanelEx* panel : Panels()) {
        SCOPED_TRACE(panel->ImageFileName());
        const TColor centre = panel->image->Canvas()->Pixels(20, 15);
        EXPECT_GT(GetRValue(centre), 200);
        EXPECT_LT(GetBValue(centre), 60);
    }
}

// The menu opens while the fourth panel is on its way: that panel is
// finished, no later one is made, and Load can be chosen again; the new
// grid starts over at the top-left corner.
TEST_F(LoadTest, FileMenuStopsTheGridAndLoadStartsItAfresh)
{
    WriteImages(10);
    Start();
    ChooseLoad();
    Restart();
    TPumpHook hook(When([this] { return PanelCount() == 3; }, [this] { SimulateOpenMenu(Window->File1); }));
    ChooseLoad();

    EXPECT_TRUE(hook.Done());
    EXPECT_TRUE(Errors.empty());
    EXPECT_EQ(PanelCount(), 4);
    EXPECT_EQ(OwnedPanels().size(), 4u);
    EXPECT_TRUE(Window->Load1->Enabled());
    const std::vector<TThumbPanelEx*> stopped = Panels();

    SimulateCloseMenus();
    ChooseLoad();

    EXPECT_TRUE(Errors.empty());
    ASSERT_EQ(PanelCount(), 10);
    const std::vector<TThumbPanelEx*> panels = Panels();
    EXPECT_EQ(panels[0]->Left(), 8);
    EXPECT_EQ(panels[0]->Top(), 8);
    EXPECT_NE(panels[0], stopped[0]);
    EXPECT_EQ(OwnedPanels().size(), 14u) << "the stopped load's panels stay under the new grid";
    EXPECT_FALSE(Window->Load1->Enabled());
}

// A stop asked for before the build begins: it writes no record.
TEST_F(LoadTest, StopBeforeTheBuildWritesNoRecordAndMakesNoPanel)
{
    WriteImages(5);
    Start();
    TPumpHook hook(When([] { return FolderFiles->Count() > 0; }, [] { AbortLoad = true; }));
    ChooseLoad();

    EXPECT_TRUE(hook.Done());
    EXPECT_TRUE(Errors.empty());
    EXPECT_TRUE(CachedNames().empty());
    EXPECT_TRUE(OwnedPanels().empty());
    EXPECT_TRUE(Window->Load1->Enabled());
    EXPECT_EQ(Window->ProgressBar1, nullptr);
}

// What the window looks like at one pump of a build.
struct BuildMoment {
    int Position;
    int Max;
    bool Showing;
    bool AtTheBottom;
    bool LoadEnabled;
};

// A hundred files: the bar runs along the bottom of the window while Load is
// greyed out, the window answers all along, and the File menu stops the
// build; the grid keeps a panel for each record written, in their order.
TEST_F(LoadTest, LongBuildShowsItsProgressAndStopsAtTheFileMenu)
{
    const std::vector<String> names = WriteImages(100);
    Start();
    std::vector<BuildMoment> moments;
    TPumpHook hook([&] {
        TProgressBar* bar = Window->ProgressBar1;
        if (bar == nullptr) return false;
        moments.push_back(
            {bar->Position(), bar->Max(), bar->Showing(),
             bar->ClientToScreen(TPoint{0, 0}) ==
                     Window->ClientToScreen(TPoint{0, Window->VertScrollBar()->Position() + Window->ClientHeight()}) &&
                 bar->Width() == Window->Width(),
             Window->Load1->Enabled()});
        if (bar->Position() < 30) return false;
        SimulateOpenMenu(Window->File1);
        return true;
    });
    ChooseLoad();

    EXPECT_TRUE(hook.Done());
    EXPECT_TRUE(Errors.empty());
    ASSERT_FALSE(moments.empty());
    EXPECT_LE(moments.front().Position, 2);
    for (size_t i = 0; i < moments.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(moments[i].Max, 100);
        EXPECT_TRUE(moments[i].Showing);
        EXPECT_TRUE(moments[i].AtTheBottom);
        EXPECT_FALSE(moments[i].LoadEnabled);
        if (i > 0) {
            EXPECT_GE(moments[i].Position, moments[i - 1].Position);
        }
    }
    EXPECT_GE(moments.size(), 15u) << "the window did not answer often";
    const std::vector<String> written = CachedNames();
    ASSERT_GE(written.size(), 30u);
    ASSERT_LT(written.size(), 100u);
    EXPECT_EQ(written, std::vector<String>(names.begin(), names.begin() + long(written.size())));
    ASSERT_EQ(PanelCount(), int(written.size()));
    for (size_t i = 0; i < written.size(); ++i) EXPECT_EQ(Panels()[i]->label->Caption(), written[i]) << i;
    EXPECT_EQ(OwnedPanels().size(), written.size());
    EXPECT_EQ(Window->ProgressBar1, nullptr);
    EXPECT_TRUE(Window->Load1->Enabled());

    SimulateCloseMenus();
    ChooseLoad();

    EXPECT_TRUE(Errors.empty());
    EXPECT_EQ(CachedNames(), names);
    EXPECT_EQ(PanelCount(), 100);
    EXPECT_FALSE(Window->Load1->Enabled());
}

// Load chosen while the fourth panel draws its record: the inner load runs
// to its end first, retiring the records the outer one is drawing; those
// live until the outer load returns. The inner load's grid stands: the
// outer one adds no panel to it.
TEST_F(LoadTest, LoadChosenInsideALoadRunsFirstAndFreesNothingInUse)
{
    WriteImages(10);
    Start();
    ChooseLoad();
    Restart();
    int innerPanels = -1;
    int retiredAfterInner = -1;
    TPumpHook hook(When([this] { return PanelCount() == 3 && PanelsInTheMaking() == 1; },
                        [&] {
                            SimulateChooseMenuItem(Window->Load1);
                            innerPanels = PanelCount();
                            retiredAfterInner = RetiredRecordCount();
                        }));
    ChooseLoad();

    EXPECT_TRUE(hook.Done());
    EXPECT_TRUE(Errors.empty()) << Errors.front();
    EXPECT_EQ(innerPanels, 10);
    EXPECT_EQ(retiredAfterInner, 10);
    EXPECT_EQ(RetiredRecordCount(), 0);
    EXPECT_EQ(PanelCount(), 10);
    EXPECT_FALSE(Window->Load1->Enabled());
}

enum class CloseMoment { CatalogueStep, Grid, Build, NestedGrid };

struct TCloseCase {
    const char* Name;
    CloseMoment Moment;
    bool FromCache;
    int Panels;   // in PanelList when the load has returned
    int Records;  // in cache.dat
};

void PrintTo(const TCloseCase& c, std::ostream* os) { *os << c.Name; }

class CloseDuringLoadTest : public LoadTest, public ::testing::WithParamInterface<TCloseCase> {};

// The close handler leaves the release to the load, which stops at its next
// step and releases as it returns; later loads do not start. The sanitizers
// see any use after the release, a second release, or a leak.
TEST_P(CloseDuringLoadTest, ReleasesOnceWhenTheLoadReturns)
{
    const TCloseCase& c = GetParam();
    WriteImages(10);
    Start();
    if (c.FromCache) {
        ChooseLoad();
        Restart();
        WriteSolidImage(Folder / "new.png", clGreen, 20);
    }
    std::optional<TPumpHook> inner;
    std::optional<TPumpHook> hook;
    switch (c.Moment) {
    case CloseMoment::CatalogueStep:
        // The load's first pump: after the scan, before it appends or builds.
        hook.emplace(When([] { return FolderFiles->Count() > 0; }, [this] { CloseInsideTheLoad(); }));
        break;
    case CloseMoment::Grid:
        hook.emplace(
            When([this] { return PanelCount() == 3 && PanelsInTheMaking() == 1; }, [this] { CloseInsideTheLoad(); }));
        break;
    case CloseMoment::Build:
        hook.emplace(When([this] { return Window->ProgressBar1 && Window->ProgressBar1->Position() >= 3; },
                          [this] { CloseInsideTheLoad(); }));
        break;
    case CloseMoment::NestedGrid:
        // The inner load is closed while it draws its third panel.
        hook.emplace(When([this] { return PanelCount() == 3 && PanelsInTheMaking() == 1; },
                          [&] {
                              inner.emplace(When([this] { return PanelCount() == 2 && PanelsInTheMaking() == 2; },
                                                 [this] { CloseInsideTheLoad(); }));
                              SimulateChooseMenuItem(Window->Load1);
                              EXPECT_NE(ThumbList, nullptr) << "released under the outer load";
                          }));
        break;
    }
    ChooseLoad();

    EXPECT_TRUE(ClosedInside);
    EXPECT_TRUE(Errors.empty()) << Errors.front();
    EXPECT_EQ(ThumbList, nullptr);
    EXPECT_EQ(FolderFiles, nullptr);
    EXPECT_EQ(CacheStream, nullptr);
    EXPECT_EQ(RetiredRecordCount(), 0);
    if (c.Moment == CloseMoment::Build) {
        // The workers may have run ahead of the third record: a panel for
        // each record written.
        EXPECT_GE(CachedNames().size(), static_cast<size_t>(c.Records));
        EXPECT_EQ(static_cast<size_t>(PanelCount()), CachedNames().size());
    } else {
        EXPECT_EQ(PanelCount(), c.Panels);
        EXPECT_EQ(CachedNames().size(), static_cast<size_t>(c.Records));
    }
    EXPECT_NO_THROW(TFileStream(CacheFile(), fmOpenReadWrite));
    const int panels = PanelCount();

    Window->Load1Click(Window->Load1);
    EXPECT_EQ(PanelCount(), panels);
    EXPECT_EQ(ThumbList, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Load, CloseDuringLoadTest,
                         ::testing::Values(TCloseCase{"before_append", CloseMoment::CatalogueStep, true, 0, 10},
                                           TCloseCase{"before_build", CloseMoment::CatalogueStep, false, 0, 0},
                                           TCloseCase{"grid", CloseMoment::Grid, true, 4, 11},
                                           TCloseCase{"build", CloseMoment::Build, false, 3, 3},
                                           TCloseCase{"nested_load", CloseMoment::NestedGrid, true, 3, 11}),
                         [](const auto& info) { return String(info.param.Name); });

}  // namespace
