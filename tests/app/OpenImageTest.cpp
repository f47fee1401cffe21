#include <gtest/gtest.h>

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

// A window over a folder with one image, and a stand-in xdg-open first on
// PATH that writes its arguments, one a line, to a record file.
class OpenImageTest : public MainWindowTest {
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

        TBitmap bitmap;
        bitmap.SetPixelFormat(pf24bit);
        bitmap.SetSize(40, 30);
        bitmap.Canvas()->Brush()->SetColor(clRed);
        bitmap.Canvas()->FillRect(Rect(0, 0, 40, 30));
        bitmap.SaveToFile(Folder / ImageName);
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

    const String ImageName = "holiday photo.bmp";
    String SavedPath;
};

// Once from the images while the catalogue is built, once from the stored
// thumbnails of the next run.
TEST_F(OpenImageTest, DoubleClickOpensTheImageFileInTheDesktopsApplication)
{
    for (const bool fromCatalogue : {false, true}) {
        SCOPED_TRACE(fromCatalogue ? "from the catalogue" : "from the images");
        LoadAndDoubleClick();
        EXPECT_EQ(Window->CacheValid, fromCatalogue);
        EXPECT_EQ(OpenerArguments(), Folder / ImageName + "\n");
        EXPECT_TRUE(Errors.empty());
        CloseWindow();
        std::remove(Record().c_str());
    }
}

TEST_F(OpenImageTest, OpenerThatCannotStartIsAnErrorNamingTheFile)
{
    setenv("PATH", (Folder / "nothing").c_str(), 1);
    LoadAndDoubleClick();
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_NE(Errors[0].find(Folder / ImageName), String::npos) << Errors[0];
    EXPECT_NE(Errors[0].find("xdg-open"), String::npos) << Errors[0];
    EXPECT_TRUE(Window->Showing());
}

}  // namespace
