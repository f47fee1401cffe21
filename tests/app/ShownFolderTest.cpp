/*
 * Checks how the program picks its folder and then shows it. FolderFromCommandLine gets command
 * lines through SetArguments. It must turn a folder argument into an absolute path, and refuse a
 * missing folder or a file with a message naming the argument. With no argument it must give the
 * executable's folder. ShowAndLoadTest points ShownFolder at its own folder and checks the
 * window's caption, grid and catalogue, and that opening the File menu during the load stops it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

#include "PumpHook.h"
#include "WindowTestSupport.h"
#include "app/ShownFolder.h"
#include "base/Lists.h"
#include "base/SysUtils.h"
#include "graphics/Bitmap.h"
#include "graphics/Canvas.h"
#include "tests/support/FileBytes.h"
#include "widgets/Menus.h"
#include "widgets/Simulate.h"

namespace {

// The command line as the entry point gets it; the tests' own has no
// arguments.
void SetArguments(const std::vector<String>& arguments)
{
    std::vector<char*> argv;
    for (const String& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    SetCommandLine(static_cast<int>(argv.size()), argv.data());
}

struct TArgumentCase {
    const char* Name;
    const char* Argument;              // relative to the test's folder, which is current
    std::optional<const char*> Shown;  // after the test's folder; none: refused, naming the argument
};

void PrintTo(const TArgumentCase& c, std::ostream* os) { *os << c.Name; }

class FolderArgumentTest : public MainWindowTest, public ::testing::WithParamInterface<TArgumentCase> {
protected:
    void TearDown() override
    {
        // The command line stays set after a test, so it goes back to no arguments for the tests
        // that follow.
        SetArguments({});
        MainWindowTest::TearDown();
    }
};

// A folder "pics" and a file "notes.txt" in the test's folder.
TEST_P(FolderArgumentTest, NamesAnExistingFolderAbsolutely)
{
    const TArgumentCase& c = GetParam();
    ASSERT_EQ(mkdir((Folder / "pics").c_str(), 0755), 0);
    WriteFileBytes(Folder / "notes.txt", "text");
    // Relative arguments are resolved against the current folder, so the test's folder is made
    // current.
    ASSERT_TRUE(SetCurrentDir(Folder.Path()));
    SetArguments({"thumbview", c.Argument});

    if (c.Shown) {
        // The dotted case expects the dot segments and trailing slash gone, and "." gives the
        // test's folder itself.
        EXPECT_EQ(FolderFromCommandLine(), Folder.Path() + *c.Shown);
        return;
    }
    try {
        FolderFromCommandLine();
        FAIL() << "accepted " << c.Argument;
    } catch (const Exception& e) {
        // The message must contain the argument as it was written.
        EXPECT_NE(e.Message().find(c.Argument), String::npos) << e.Message();
    }
}

INSTANTIATE_TEST_SUITE_P(Arguments, FolderArgumentTest,
                         ::testing::Values(TArgumentCase{"relative", "pics", "/pics"},
                                           TArgumentCase{"dotted", "./pics/../pics/", "/pics"},
                                           TArgumentCase{"current", ".", ""},
                                           TArgumentCase{"missing", "gone", std::nullopt},
                                           TArgumentCase{"file", "notes.txt", std::nullopt}),
                         [](const auto& info) { return String(info.param.Name); });

TEST(FolderFromCommandLineTest, WithoutArgumentIsTheExecutablesFolder)
{
    char self[PATH_MAX] = {};
    // readlink does not terminate the string, so the zeroed buffer and the size less one leave a
    // terminator in place.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    String expected = self;
    // Cuts off the last slash and the file name after it.
    expected.erase(expected.rfind('/'));
    EXPECT_EQ(FolderFromCommandLine(), expected);
}

// The window over a folder other than the executable's, loaded at once.
class ShowAndLoadTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_EQ(mkdir(Pics().c_str(), 0755), 0);
        ShownFolder = [this] { return Pics(); };
        for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp"}) {
            TBitmap bitmap;
            bitmap.SetPixelFormat(pf24bit);
            bitmap.SetSize(40, 30);
            bitmap.Canvas()->Brush()->SetColor(clBlue);
            bitmap.Canvas()->FillRect(Rect(0, 0, 40, 30));
            bitmap.SaveToFile(Pics() + "/" + name);
        }
    }

    void TearDown() override
    {
        MainWindowTest::TearDown();
        // ShownFolder is shared by all tests, so it is set back to the executable's folder once
        // the window is gone.
        ShownFolder = [] { return ExtractFileDir(ExecutablePath()); };
    }

    String Pics() const { return Folder / "pics"; }
};

TEST_F(ShowAndLoadTest, ShowsTheNamedFolderAndKeepsItsCatalogueThere)
{
    Open();
    Window->ShowAndLoad();

    EXPECT_TRUE(Errors.empty());
    EXPECT_TRUE(Window->Showing());
    EXPECT_EQ(Window->Caption(), "pics \xE2\x80\x94 thumbview");
    EXPECT_EQ(Window->PanelList->Count(), 4);
    // The catalogue lives in the shown folder, and nothing is written at the default CacheFile().
    EXPECT_EQ(CacheFileName, Pics() + "/cache.dat");
    EXPECT_GT(FileSizeByName(Pics() + "/cache.dat"), 0);
    EXPECT_FALSE(FileExists(CacheFile()));
}

TEST_F(ShowAndLoadTest, FileMenuStopsTheLoad)
{
    Open();
    // The hook waits until the folder listing has files, meaning the load has begun, and then
    // opens the File menu.
    TPumpHook hook(When([] { return FolderFiles->Count() > 0; }, [this] { SimulateOpenMenu(Window->File1); }));
    Window->ShowAndLoad();
    SimulateCloseMenus();

    // Done shows the menu was opened while the load ran.
    EXPECT_TRUE(hook.Done());
    EXPECT_TRUE(Errors.empty());
    EXPECT_TRUE(AbortLoad);
    EXPECT_EQ(Window->PanelList->Count(), 0);
    EXPECT_TRUE(Window->Load1->Enabled());
}

}  // namespace
