/*
 * Checks that a loaded window follows changes made to its folder while it runs: files that come,
 * go, are renamed, rewritten or re-dated reach both the panel grid and cache.dat. Each test loads
 * a folder through Load1Click and then changes files directly with POSIX calls. It then pumps the
 * application's messages until the grid, and then cache.dat, match what is expected. cache.dat is
 * read by its record layout, so the catalogue's order can be compared with the grid's.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "WindowTestSupport.h"
#include "app/Grid.h"
#include "tests/support/CacheRecords.h"
#include "tests/support/FileBytes.h"
#include "widgets/ExtCtrls.h"

namespace {

// A window over its folder, loaded; the folder then changes under it.
class LiveFolderTest : public MainWindowTest {
protected:
    // Pumps for a fixed time rather than until a condition, for checks that something does not
    // happen within the wait; the 5 ms sleep keeps the loop from spinning.
    void PumpFor(std::chrono::milliseconds wait)
    {
        const auto end = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < end) {
            Application->ProcessMessages();
            usleep(5000);
        }
    }

    std::vector<String> PanelNames() const
    {
        std::vector<String> names;
        for (TThumbPanelEx* panel : Panels()) names.push_back(panel->ImageFileName());
        return names;
    }

    std::vector<String> CatalogueNames() const
    {
        std::vector<String> names;
        for (const TRawRecord& record : ParseRecords(ReadFileBytes<TBytes>(CacheFile()))) names.push_back(record.Name);
        return names;
    }

    bool GridShows(const std::set<String>& names) const
    {
        const std::vector<String> shown = PanelNames();
        // The set comparison ignores order and the size check catches duplicates: shown {a, a, b}
        // makes the set {a, b}, but its size 3 is not 2.
        return std::set<String>(shown.begin(), shown.end()) == names && shown.size() == names.size();
    }

    // The image of `second`, its bytes, as WriteSolidImage writes it.
    TBytes ImageBytes(TColor color, int second)
    {
        // The image is written into a subfolder, not into the loaded folder itself; a failing
        // mkdir on a later call just reuses the folder.
        const String scratch = Folder / "scratch";
        mkdir(scratch.c_str(), 0755);
        WriteSolidImage(scratch + "/image.bmp", color, second);
        return ReadFileBytes<TBytes>(scratch + "/image.bmp");
    }

    void LoadFolderOf(std::initializer_list<const char*> names)
    {
        int second = 0;
        // Each file is dated one second after the one before, starting at second 1, so the fourth
        // name gets second 4.
        for (const char* name : names) WriteSolidImage(Folder / name, clMaroon, ++second);
        Start();
        Window->Load1Click(Window);
        ASSERT_EQ(Window->PanelList->Count(), static_cast<int>(names.size()));
    }
};

// Each kind of change reaches the grid and cache.dat as a load would have
// brought it; a later run's load then finds nothing to do.
TEST_F(LiveFolderTest, GridAndCatalogueFollowEveryKindOfChange)
{
    LoadFolderOf({"a.bmp", "b b.bmp", "c.bmp", "d.bmp", "e.bmp", "f.bmp"});

    WriteSolidImage(Folder / "g.bmp", clNavy, 10);                                    // came
    ASSERT_EQ(unlink((Folder / "b b.bmp").c_str()), 0);                               // went
    // A name holding a newline must still reach the grid and the catalogue as one name.
    ASSERT_EQ(rename((Folder / "c.bmp").c_str(), (Folder / "z\nz.bmp").c_str()), 0);  // renamed
    // d.bmp was first written with second 4 as well, so the change shows in its bytes but not in
    // its date.
    WriteSolidImage(Folder / "d.bmp", clTeal, 4);    // rewritten within the second it was dated
    // Only the date changes; the bytes stay as they were.
    SetModified(Folder / "e.bmp", 1600000000 + 30);  // time only
    // Not an image, so it must get no panel: it is absent from the expected set.
    WriteFileBytes(Folder / "notes.txt", "not an image");
    ASSERT_TRUE(PumpUntil([&] {
        return GridShows({"a.bmp", "f.bmp", "g.bmp", "z\nz.bmp", "d.bmp", "e.bmp"});
    })) << PanelNames().size();
    const std::vector<String> shown = PanelNames();
    // Only the first two places are checked: the untouched files must close up at the front, and
    // the test fixes no order for the changed ones.
    EXPECT_EQ(std::vector<String>(shown.begin(), shown.begin() + 2), (std::vector<String>{"a.bmp", "f.bmp"}))
        << "the panels that stay close up in their order";
    ASSERT_TRUE(PumpUntil([&] { return CatalogueNames() == PanelNames(); }));
    const auto d = std::find(shown.begin(), shown.end(), "d.bmp") - shown.begin();
    const TColor centre = Panels()[d]->image->Canvas()->Pixels(20, 15);
    // Teal is high in green and low in red, and maroon is the reverse, so these limits tell the
    // new picture from the old one.
    EXPECT_TRUE(GetGValue(centre) > 90 && GetRValue(centre) < 60) << "not the rewritten picture: " << centre;

    const TBytes catalogue = ReadFileBytes<TBytes>(CacheFile());
    const std::vector<String> grid = PanelNames();
    // A load in a fresh run must leave cache.dat byte for byte as the live updates left it.
    Restart();
    Window->Load1Click(Window);
    EXPECT_TRUE(ReadFileBytes<TBytes>(CacheFile()) == catalogue) << "a later load had something to do";
    EXPECT_EQ(PanelNames(), grid);
    EXPECT_TRUE(Errors.empty()) << Errors.front();
}

// A file is made once it is whole: not while it is written, and again at
// its next close when it was closed cut short.
TEST_F(LiveFolderTest, AFileComesOnceItIsWhole)
{
    LoadFolderOf({"a.bmp"});
    const TBytes image = ImageBytes(clGreen, 40);
    const size_t half = image.size() / 2;

    // O_EXCL makes sure the file is new; half its bytes are written and the descriptor is kept
    // open across the wait.
    const int slow = open((Folder / "slow.bmp").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(slow, 0);
    ASSERT_EQ(write(slow, image.data(), half), ssize_t(half));
    PumpFor(std::chrono::milliseconds(600));
    EXPECT_EQ(PanelNames(), std::vector<String>{"a.bmp"}) << "made while still being written";
    ASSERT_EQ(write(slow, image.data() + half, image.size() - half), ssize_t(image.size() - half));
    ASSERT_EQ(close(slow), 0);
    ASSERT_TRUE(PumpUntil([&] { return GridShows({"a.bmp", "slow.bmp"}); }));

    // This time the half file is written and closed; it must get no panel until it is written
    // whole and closed again.
    WriteFileBytes(Folder / "cut.bmp", TBytes(image.begin(), image.begin() + half));
    PumpFor(std::chrono::milliseconds(600));
    EXPECT_EQ(PanelNames(), (std::vector<String>{"a.bmp", "slow.bmp"})) << "a file cut short got a panel";
    WriteFileBytes(Folder / "cut.bmp", image);
    ASSERT_TRUE(PumpUntil([&] {
        return GridShows({"a.bmp", "slow.bmp", "cut.bmp"});
    })) << "not tried again at its next close";
    ASSERT_TRUE(PumpUntil([&] { return CatalogueNames() == PanelNames(); }));
}

// Panels that go above the view do not move the panels in view.
TEST_F(LiveFolderTest, ThePanelsInViewStayWherePanelsAboveThemGo)
{
    std::vector<String> names;
    // The zero padding makes the names sort in number order, from p00 to p29.
    for (int i = 0; i < 30; ++i) names.push_back("p" + String(i < 10 ? "0" : "") + std::to_string(i) + ".bmp");
    int second = 0;
    for (const String& name : names) WriteSolidImage(Folder / name, clMaroon, ++second);
    Start();
    Window->Load1Click(Window);
    ASSERT_EQ(Window->PanelList->Count(), 30);
    // Scrolls so that place 15 is at the top of the view.
    Window->VertScrollBar()->SetPosition(PlaceTop(15));
    Application->ProcessMessages();
    const auto placeInView = [&](const String& name) {
        const std::vector<String> shown = PanelNames();
        const int place = int(std::find(shown.begin(), shown.end(), name) - shown.begin());
        // The top of a place measured from the top of the view.
        return PlaceTop(place) - Window->VertScrollBar()->Position();
    };
    const int before = placeInView("p15.bmp");

    // p01 lies above the view: p15 moves up one place, so the scroll position must move up with it
    // to keep this distance.
    ASSERT_EQ(unlink((Folder / "p01.bmp").c_str()), 0);
    ASSERT_TRUE(PumpUntil([&] { return Window->PanelList->Count() == 29; }));
    EXPECT_EQ(placeInView("p15.bmp"), before);
    EXPECT_TRUE(Errors.empty()) << Errors.front();
}

// The folder renamed away: the window says so and goes on; the catalogue it
// took with it is whole.
TEST_F(LiveFolderTest, AFolderThatGoesIsSaidAndItsCatalogueStaysWhole)
{
    const String shown = Folder / "shown";
    ASSERT_EQ(mkdir(shown.c_str(), 0755), 0);
    // Puts the window's folder, and its cache.dat, in "shown", so that the folder can be renamed
    // away.
    ExecutablePath = [shown] { return shown + "/thumbview"; };
    for (const char* name : {"a.bmp", "b.bmp"}) WriteSolidImage(shown + "/" + name, clMaroon, 1);
    Start();
    Window->Load1Click(Window);
    ASSERT_EQ(Window->PanelList->Count(), 2);
    const TBytes catalogue = ReadFileBytes<TBytes>(shown + "/cache.dat");

    ASSERT_EQ(rename(shown.c_str(), (Folder / "moved").c_str()), 0);
    ASSERT_TRUE(PumpUntil([&] { return Window->StatusLine != nullptr; }));
    EXPECT_NE(Window->StatusLine->Caption().find("gone"), String::npos) << Window->StatusLine->Caption();
    // A file written into the moved folder must not reach the window, and cache.dat must keep its
    // bytes.
    WriteSolidImage(Folder / "moved/c.bmp", clNavy, 2);
    PumpFor(std::chrono::milliseconds(600));
    EXPECT_EQ(Window->PanelList->Count(), 2);
    EXPECT_TRUE(ReadFileBytes<TBytes>(Folder / "moved/cache.dat") == catalogue);
    EXPECT_TRUE(Errors.empty()) << Errors.front();
}

// Many files copied in at once all come, in batches, with the catalogue in
// the grid's order.
TEST_F(LiveFolderTest, ABurstOfFilesAllComeInTheGridsOrder)
{
    LoadFolderOf({"a.bmp"});
    const TBytes image = ImageBytes(clOlive, 50);
    std::set<String> expected{"a.bmp"};
    for (int i = 0; i < 150; ++i) {
        const String name = "burst" + std::to_string(i) + ".bmp";
        WriteFileBytes(Folder / name, image);
        expected.insert(name);
        // Pumping every 25 files lets some files be handled while others are still being written.
        if (i % 25 == 0) Application->ProcessMessages();
    }
    ASSERT_TRUE(PumpUntil([&] { return GridShows(expected); })) << PanelNames().size();
    ASSERT_TRUE(PumpUntil([&] { return CatalogueNames() == PanelNames(); }));
    EXPECT_TRUE(Errors.empty()) << Errors.front();
}

}  // namespace
