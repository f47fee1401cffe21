#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>

#include "WindowTestSupport.h"
#include "base/Lists.h"
#include "controls/ThumbPanelEx.h"
#include "graphics/Bitmap.h"
#include "graphics/Canvas.h"
#include "tests/support/FileBytes.h"
#include "widgets/ExtCtrls.h"
#include "widgets/Simulate.h"

namespace {

// The path a file:// URI names, or what is wrong with it: only printable
// ASCII that needs no quoting, each other byte as %XX.
String PathOfUri(const String& uri)
{
    const String scheme = "file://";
    if (uri.rfind(scheme, 0) != 0) return "(not a file URI: " + uri + ")";
    String path;
    for (size_t i = scheme.size(); i < uri.size(); ++i) {
        const char c = uri[i];
        if (c == '%' && i + 2 < uri.size() && std::isxdigit(uint8_t(uri[i + 1])) &&
            std::isxdigit(uint8_t(uri[i + 2]))) {
            path += char(std::stoi(uri.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else if (std::isalnum(uint8_t(c)) || String("-._~/").find(c) != String::npos) {
            path += c;
        } else {
            return "(a byte left as it is: " + uri + ")";
        }
    }
    return path;
}

// A window over a folder with one image, and a stand-in xdg-open first on
// PATH that writes its arguments, one a line, to a record file.
class OpenImageTest : public MainWindowTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        const char* path = std::getenv("PATH");
        SavedPath = path != nullptr ? path : "";
        ASSERT_EQ(mkdir(OpenerFolder().c_str(), 0755), 0);
        WriteFileBytes(OpenerFolder() + "/xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                                         Record() +
                                                         ".part\"\n"
                                                         "mv \"" +
                                                         Record() + ".part\" \"" + Record() + "\"\n");
        ASSERT_EQ(chmod((OpenerFolder() + "/xdg-open").c_str(), 0755), 0);
        setenv("PATH", (OpenerFolder() + ":" + SavedPath).c_str(), 1);
        WriteSolidImage(Folder / ImageName, clRed, 0);
    }

    void TearDown() override
    {
        setenv("PATH", SavedPath.c_str(), 1);
        MainWindowTest::TearDown();
    }

    String OpenerFolder() const { return Folder / "opener"; }
    String Record() const { return Folder / "opened.txt"; }

    // What the opener was started with, once it has run.
    String OpenerArguments()
    {
        for (int i = 0; i < 1000 && !FileExists(Record()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return FileExists(Record()) ? ReadFileBytes(Record()) : "(the opener did not run)";
    }

    // Loads the folder and double-clicks the picture of its only panel.
    void LoadAndDoubleClick()
    {
        Open();
        Window->Show();
        Window->Load1Click(Window);
        ASSERT_EQ(Window->PanelList->Count(), 1);
        auto* panel = static_cast<TThumbPanelEx*>(Window->PanelList->Items(0));
        SimulateDblClick(panel->image, 2, 2);
    }

    const String ImageName = GetParam();
    String SavedPath;
};

// Once from the images while the catalogue is built, once from the stored
// thumbnails of the next run. The opener gets one argument, the file's URI,
// which names the file byte for byte.
TEST_P(OpenImageTest, DoubleClickOpensTheImageFileInTheDesktopsApplication)
{
    for (const bool fromCatalogue : {false, true}) {
        SCOPED_TRACE(fromCatalogue ? "from the catalogue" : "from the images");
        LoadAndDoubleClick();
        EXPECT_EQ(Window->CacheValid, fromCatalogue);
        const String arguments = OpenerArguments();
        ASSERT_FALSE(arguments.empty());
        EXPECT_EQ(arguments.find('\n'), arguments.size() - 1) << arguments;
        EXPECT_EQ(PathOfUri(arguments.substr(0, arguments.size() - 1)), Folder / ImageName);
        EXPECT_TRUE(Errors.empty());
        CloseWindow();
        std::remove(Record().c_str());
    }
}

TEST_P(OpenImageTest, OpenerThatCannotStartIsAnErrorNamingTheFile)
{
    setenv("PATH", (Folder / "nothing").c_str(), 1);
    LoadAndDoubleClick();
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_NE(Errors[0].find(Folder / ImageName), String::npos) << Errors[0];
    EXPECT_NE(Errors[0].find("xdg-open"), String::npos) << Errors[0];
    EXPECT_TRUE(Window->Showing());
}

INSTANTIATE_TEST_SUITE_P(Names, OpenImageTest,
                         ::testing::Values("holiday photo.bmp", "f\xe9te.bmp", "-n #1?.bmp", "line\nbreak.bmp"));

}  // namespace
