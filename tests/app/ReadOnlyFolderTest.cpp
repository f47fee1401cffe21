#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

#include "PumpHook.h"
#include "WindowTestSupport.h"
#include "base/Lists.h"
#include "base/SysUtils.h"
#include "controls/ThumbPanelEx.h"
#include "graphics/Bitmap.h"
#include "graphics/Canvas.h"
#include "tests/support/FileBytes.h"
#include "widgets/Keys.h"
#include "widgets/Simulate.h"

namespace {

// A folder "holiday pics" of three images that cannot be written: a
// read-only bind mount when the tests run as root (root ignores permission
// bits), else a folder without write permission. The user's cache settings
// come back afterwards.
class ReadOnlyFolderTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        SaveVariable("XDG_CACHE_HOME");
        SaveVariable("HOME");
        ASSERT_EQ(mkdir(Pics().c_str(), 0755), 0);
        for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) {
            TBitmap bitmap;
            bitmap.SetPixelFormat(pf24bit);
            bitmap.SetSize(40, 30);
            bitmap.Canvas()->Brush()->SetColor(clGreen);
            bitmap.Canvas()->FillRect(Rect(0, 0, 40, 30));
            bitmap.SaveToFile(Pics() + "/" + name);
        }
        if (geteuid() == 0) {
            const String quoted = "'" + Pics() + "'";
            ASSERT_EQ(std::system(("mount --bind " + quoted + " " + quoted + " && mount -o remount,bind,ro " + quoted +
                                   " " + quoted)
                                      .c_str()),
                      0)
                << "root could not mount the folder read-only";
            Mounted = true;
        } else {
            ASSERT_EQ(chmod(Pics().c_str(), 0555), 0);
        }
        ASSERT_NE(access(Pics().c_str(), W_OK), 0);
        ShownFolder = [this] { return Pics(); };
    }

    void TearDown() override
    {
        MainWindowTest::TearDown();
        ShownFolder = [] { return ExtractFileDir(ExecutablePath()); };
        if (Mounted) EXPECT_EQ(std::system(("umount '" + Pics() + "'").c_str()), 0);
        chmod(Pics().c_str(), 0755);
        for (const auto& [name, value] : SavedVariables) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

    void SaveVariable(const String& name)
    {
        const char* value = std::getenv(name.c_str());
        SavedVariables.emplace_back(name, value != nullptr ? std::optional<String>(value) : std::nullopt);
    }

    String Pics() const { return Folder / "holiday pics"; }

    bool Mounted = false;
    std::vector<std::pair<String, std::optional<String>>> SavedVariables;
};

struct TPlaceCase {
    const char* Name;
    std::optional<const char*> XdgCacheHome;  // under the test's folder
    std::optional<const char*> Home;          // under the test's folder
    // Where the catalogue's own folder lies, under the test's folder; none:
    // elsewhere, for this run only.
    std::optional<const char*> Place;
};

void PrintTo(const TPlaceCase& c, std::ostream* os) { *os << c.Name; }

class CataloguePlaceTest : public ReadOnlyFolderTest, public ::testing::WithParamInterface<TPlaceCase> {};

// Two runs: the first builds the catalogue, the second finds it again,
// unless it was for one run only.
TEST_P(CataloguePlaceTest, LoadShowsTheThumbnailsWithTheCatalogueElsewhere)
{
    const TPlaceCase& c = GetParam();
    unsetenv("XDG_CACHE_HOME");
    if (c.XdgCacheHome) setenv("XDG_CACHE_HOME", (Folder / *c.XdgCacheHome).c_str(), 1);
    setenv("HOME", (Folder / c.Home.value_or("no-home")).c_str(), 1);
    // The test's folder is writable; a cache home inside the read-only
    // folder is not.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first run" : "second run");
        Open();
        Window->Show();
        EXPECT_EQ(Window->CacheValid, run == 1 && c.Place.has_value());
        Window->Load1Click(Window);
        EXPECT_TRUE(Errors.empty());
        EXPECT_EQ(Window->PanelList->Count(), 3);

        const String catalogue = CacheFileName;
        const String own = ExtractFileDir(catalogue);
        EXPECT_EQ(ExtractFileName(catalogue), "cache.dat");
        EXPECT_GT(FileSizeByName(catalogue), 0);
        EXPECT_FALSE(FileExists(Pics() + "/cache.dat"));
        if (c.Place) {
            EXPECT_EQ(ExtractFileDir(own), Folder / *c.Place);
            // The hash of the path, then the folder's name.
            EXPECT_EQ(own.size() - ExtractFileDir(own).size(), 1 + 16 + 1 + String("holiday_pics").size()) << own;
            EXPECT_EQ(own.substr(own.size() - 13), "-holiday_pics") << own;
        } else {
            EXPECT_EQ(own.rfind(Folder.Path() + "/", 0), String::npos) << own;
        }
        CloseWindow();
        EXPECT_EQ(DirectoryExists(own), c.Place.has_value()) << own;
    }
}

INSTANTIATE_TEST_SUITE_P(UserCache, CataloguePlaceTest,
                         ::testing::Values(TPlaceCase{"xdg", "xdg", std::nullopt, "xdg/thumbview"},
                                           TPlaceCase{"home", std::nullopt, "home", "home/.cache/thumbview"},
                                           TPlaceCase{"unwritable", "holiday pics/cache", "holiday pics",
                                                      std::nullopt}),
                         [](const auto& info) { return String(info.param.Name); });

TEST_F(ReadOnlyFolderTest, CatalogueHeldByAnotherWindowIsStillAnError)
{
    setenv("XDG_CACHE_HOME", (Folder / "xdg").c_str(), 1);
    Open();
    EXPECT_THROW(TForm1 second(Application), EFOpenError);
}

// The file cannot leave the folder: the error names it, and nothing moves,
// neither in the folder nor in the grid or the catalogue.
TEST_F(ReadOnlyFolderTest, FileThatCannotGoToTheTrashIsNamedAndLeftAlone)
{
    SaveVariable("XDG_DATA_HOME");
    ASSERT_EQ(mkdir((Folder / "home").c_str(), 0755), 0);
    setenv("HOME", (Folder / "home").c_str(), 1);
    setenv("XDG_CACHE_HOME", (Folder / "xdg").c_str(), 1);
    setenv("XDG_DATA_HOME", (Folder / "home/data").c_str(), 1);
    Start();
    Window->Load1Click(Window);
    ASSERT_EQ(Window->PanelList->Count(), 3);
    const TBytes catalogue = ReadFileBytes<TBytes>(CacheFileName);
    auto* panel = static_cast<TThumbPanelEx*>(Window->PanelList->Items(1));
    SimulateMouseDown(panel->image, mbLeft, {}, 3, 3);
    SimulateMouseUp(panel->image, mbLeft, {ssLeft}, 3, 3);
    String question;
    TPumpHook answer([&] {
        try {
            question = SimulateAnswerBox(true);
            return true;
        } catch (const EInvalidOperation&) {
            return false;
        }
    });
    SimulateKey(Window, VK_DELETE, {});
    EXPECT_EQ(question, "Move b.bmp to the trash?");
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_NE(Errors[0].find("Cannot move " + Pics() + "/b.bmp to the trash"), String::npos) << Errors[0];
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) EXPECT_TRUE(FileExists(Pics() + "/" + name)) << name;
    EXPECT_EQ(Window->PanelList->Count(), 3);
    EXPECT_EQ(ReadFileBytes<TBytes>(CacheFileName), catalogue);
    EXPECT_FALSE(FileExists(Folder / "home/data/Trash/files/b.bmp"));
    EXPECT_FALSE(FileExists(Folder / "home/data/Trash/info/b.bmp.trashinfo"));
}

}  // namespace
