/*
 * Moves images to the trash with the Delete key and checks every place they leave or reach. HOME
 * and XDG_DATA_HOME point into the test's folder, so the trash is data/Trash there. It has a files
 * folder for the moved images and an info folder with one .trashinfo each. DeleteAnswering presses
 * Delete and answers the question from a pump hook. The checks then cover both trash folders, the
 * image folder, the grid and the records in cache.dat.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <optional>
#include <regex>
#include <sys/stat.h>

#include "PumpHook.h"
#include "WindowTestSupport.h"
#include "controls/ThumbPanelEx.h"
#include "tests/support/CacheRecords.h"
#include "tests/support/FileBytes.h"
#include "widgets/Keys.h"
#include "widgets/Simulate.h"

namespace {

// The names in a folder, sorted; none for a folder that is not there.
std::vector<String> Listing(const String& folder)
{
    std::vector<String> names;
    // A folder that cannot be opened gives an empty list.
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const String name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
    // readdir gives no set order, so the names are sorted.
    std::sort(names.begin(), names.end());
    return names;
}

// A window over six images, loaded, with the user's home and data folders
// (where the trash is) in the test's own folder, on the same file system.
class TrashTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        for (const char* name : {"HOME", "XDG_DATA_HOME"}) {
            const char* value = std::getenv(name);
            // Each old value is kept before anything changes it, an unset one as none, so TearDown
            // can set or unset it again.
            Saved.emplace_back(name, value != nullptr ? std::optional<String>(value) : std::nullopt);
        }
        ASSERT_EQ(mkdir(Home().c_str(), 0755), 0);
        setenv("HOME", Home().c_str(), 1);
        setenv("XDG_DATA_HOME", (Home() + "/data").c_str(), 1);
        int second = 0;
        for (const char* name : {"a.bmp", "b b.bmp", "c.bmp", "d.bmp", "e.bmp", "f.bmp"})
            WriteSolidImage(Folder / name, clMaroon, ++second);
        Start();
        Window->Load1Click(Window);
        ASSERT_EQ(Window->PanelList->Count(), 6);
    }

    void TearDown() override
    {
        MainWindowTest::TearDown();
        // Restored only after the base TearDown has closed the window.
        for (const auto& [name, value] : Saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

    String Home() const { return Folder / "home"; }
    String Trash() const { return Home() + "/data/Trash"; }

    TThumbPanelEx* Panel(int place) const { return static_cast<TThumbPanelEx*>(Window->PanelList->Items(place)); }

    void ClickPanel(int place, TShiftState shift = {})
    {
        SimulateMouseDown(Panel(place)->image, mbLeft, shift, 3, 3);
        SimulateMouseUp(Panel(place)->image, mbLeft, shift << ssLeft, 3, 3);
    }

    // Presses Delete and answers the question; returns it.
    String DeleteAnswering(bool yes)
    {
        String question = "(no question)";
        // The hook keeps trying. While no box is open, SimulateAnswerBox throws EInvalidOperation
        // and the hook returns false to wait. Once it has answered, it returns true. If no box
        // ever appears, the placeholder question is returned.
        TPumpHook answer([&] {
            try {
                question = SimulateAnswerBox(yes);
                return true;
            } catch (const EInvalidOperation&) {
                return false;
            }
        });
        SimulateKey(Window, VK_DELETE, {});
        return question;
    }

    std::vector<String> PanelNames() const
    {
        std::vector<String> names;
        for (int i = 0; i < Window->PanelList->Count(); ++i) names.push_back(Panel(i)->ImageFileName());
        return names;
    }

    std::vector<String> CachedNames() const
    {
        std::vector<String> names;
        // cache.dat is parsed into its records, and their names are taken in stored order.
        for (const TRawRecord& record : ParseRecords(ReadFileBytes<TBytes>(CacheFile()))) names.push_back(record.Name);
        return names;
    }

    std::vector<std::pair<String, std::optional<String>>> Saved;
};

using Names = std::vector<String>;

TEST_F(TrashTest, DeleteAsksOnceAndMovesTheSelectedFilesToTheTrash)
{
    ClickPanel(1);
    ClickPanel(3, {ssCtrl});
    const Names before = Listing(Folder.Path());
    const TBytes image = ReadFileBytes<TBytes>(Folder / "d.bmp");

    // Answering no leaves the folder and the grid as they were.
    EXPECT_EQ(DeleteAnswering(false), "Move 2 images to the trash?");
    EXPECT_EQ(Listing(Folder.Path()), before);
    EXPECT_EQ(Window->PanelList->Count(), 6);

    EXPECT_EQ(DeleteAnswering(true), "Move 2 images to the trash?");
    EXPECT_TRUE(Errors.empty()) << Errors[0];
    EXPECT_EQ(Listing(Trash() + "/files"), (Names{"b b.bmp", "d.bmp"}));
    EXPECT_EQ(Listing(Trash() + "/info"), (Names{"b b.bmp.trashinfo", "d.bmp.trashinfo"}));
    // Path: the file's own path, percent-encoded; the deletion date in ISO 8601.
    for (const auto& [info, path] : {std::pair<String, String>{"b b.bmp", Folder.Path() + "/b%20b.bmp"},
                                     std::pair<String, String>{"d.bmp", Folder.Path() + "/d.bmp"}}) {
        const String text = ReadFileBytes(Trash() + "/info/" + info + ".trashinfo");
        // The space in the name appears as %20 in Path, and the date is matched only by its shape.
        EXPECT_TRUE(std::regex_match(text, std::regex("\\[Trash Info\\]\nPath=" + path +
                                                      "\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n")))
            << text;
    }
    // The moved file keeps its bytes.
    EXPECT_EQ(ReadFileBytes<TBytes>(Trash() + "/files/d.bmp"), image);
    Names left = before;
    left.erase(std::remove(left.begin(), left.end(), "b b.bmp"), left.end());
    left.erase(std::remove(left.begin(), left.end(), "d.bmp"), left.end());
    EXPECT_EQ(Listing(Folder.Path()), left);

    // Gone from the grid, which closes up, and from cache.dat.
    EXPECT_EQ(PanelNames(), (Names{"a.bmp", "c.bmp", "e.bmp", "f.bmp"}));
    for (int k = 0; k < Window->PanelList->Count(); ++k) {
        // Three panels a row, 128 apart starting from 8, so place 3 goes to left 8 and top 136.
        EXPECT_EQ(Panel(k)->Left(), 8 + k % 3 * 128) << k;
        EXPECT_EQ(Panel(k)->Top(), 8 + k / 3 * 128) << k;
    }
    EXPECT_EQ(CachedNames(), (Names{"a.bmp", "c.bmp", "e.bmp", "f.bmp"}));
}

// Nothing selected: the current panel goes; the question names it.
TEST_F(TrashTest, OneFileIsNamedInTheQuestion)
{
    // The first key selects the first panel.
    SimulateKey(Window, VK_HOME, {});
    SimulateKey(Window, VK_END, {});
    // Escape clears the selection and leaves f.bmp current, so Delete acts on that file alone.
    SimulateKey(Window, VK_ESCAPE, {});
    EXPECT_EQ(DeleteAnswering(true), "Move f.bmp to the trash?");
    EXPECT_EQ(Listing(Trash() + "/files"), Names{"f.bmp"});
    EXPECT_EQ(PanelNames(), (Names{"a.bmp", "b b.bmp", "c.bmp", "d.bmp", "e.bmp"}));
    // cache.dat holds the same names in the same order as the grid.
    EXPECT_EQ(CachedNames(), PanelNames());
    EXPECT_TRUE(Errors.empty());
}

}  // namespace
