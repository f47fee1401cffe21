// The window moved from a screen of one pixel a point to one of two and
// back: its panels are drawn for the screen they are on.

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>

#include "tests/app/WindowTestSupport.h"
#include "tests/support/AreaReduction.h"
#include "widgets/ExtCtrls.h"
#include "widgets/Grab.h"

namespace {

// Qt's offscreen platform with two screens side by side, set before Qt
// starts, which it does with the first window.
const bool TwoScreens = [] {
    static const TempFolder folder;
    const String config = folder / "screens.json";
    std::ofstream(config) << R"({"screens": [
        {"name": "plain", "x": 0, "y": 0, "width": 1000, "height": 800, "dpr": 1},
        {"name": "dense", "x": 1000, "y": 0, "width": 1000, "height": 800, "dpr": 2}]})";
    return setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1) == 0;
}();

class ScreenMoveTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        const char* saved = std::getenv("XDG_CACHE_HOME");
        if (saved != nullptr) SavedUserCache = saved;
        setenv("XDG_CACHE_HOME", UserCache.Path().c_str(), 1);
    }

    void TearDown() override
    {
        MainWindowTest::TearDown();
        if (SavedUserCache.empty())
            unsetenv("XDG_CACHE_HOME");
        else
            setenv("XDG_CACHE_HOME", SavedUserCache.c_str(), 1);
    }

    static bool PumpUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Application->ProcessMessages();
            usleep(5000);
        }
        return true;
    }

    // How far the panel's picture on the screen is from the photo reduced
    // to its pixels, and how many pixels wide it is.
    static double DistanceFromPhoto(TThumbPanelEx* panel, const TBitmap& photo, int& width)
    {
        TBitmap grabbed, shown, reference;
        GrabControl(panel->image, &grabbed);
        grabbed.SetPixelFormat(pf24bit);
        shown.Assign(&grabbed);
        width = shown.Width();
        ReduceByArea(photo, reference, shown.Width(), shown.Height());
        return MeanAbsoluteDifference(shown, reference);
    }

    TempFolder UserCache;
    String SavedUserCache;
};

TEST_F(ScreenMoveTest, PanelsFollowTheWindowToAScreenOfMorePixels)
{
    TBitmap photo;
    photo.SetPixelFormat(pf24bit);
    photo.SetSize(1600, 1200);
    for (int y = 0; y < 1200; ++y)
        for (int x = 0; x < 1600; ++x)
            std::memset(static_cast<uint8_t*>(photo.ScanLine(y)) + 3 * x,
                        ((x / 20) * 7 + (y / 20) * 3) % 5 < 2 ? 0 : 255, 3);
    SaveImage(&photo, Folder / "squares.png");
    Start();
    ChooseLoad();
    ASSERT_TRUE(Errors.empty()) << Errors.front();
    ASSERT_EQ(Window->PixelRatio(), 1);
    TThumbPanelEx* panel = Panels().at(0);
    int width = 0;
    DistanceFromPhoto(panel, photo, width);
    EXPECT_EQ(width, 100);

    Window->SetLeft(1200);
    ASSERT_TRUE(PumpUntil([&] { return Window->PixelRatio() == 2 && panel->PixelRatio == 2; }));
    ASSERT_TRUE(PumpUntil([&] { return DistanceFromPhoto(panel, photo, width) <= 12 && width == 200; }))
        << DistanceFromPhoto(panel, photo, width) << " at " << width << " pixels";

    Window->SetLeft(200);
    ASSERT_TRUE(PumpUntil([&] { return Window->PixelRatio() == 1 && panel->PixelRatio == 1; }));
    DistanceFromPhoto(panel, photo, width);
    EXPECT_EQ(width, 100);
    EXPECT_TRUE(Errors.empty()) << Errors.front();
}

}  // namespace
