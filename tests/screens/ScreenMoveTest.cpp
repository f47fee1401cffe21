// The window moved from a screen of one pixel a point to one of two and
// back: its panels are drawn for the screen they are on.

#include <cstdlib>
#include <fstream>

#include "tests/app/ScreenTestSupport.h"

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

class ScreenMoveTest : public ScreenWindowTest {};

TEST_F(ScreenMoveTest, PanelsFollowTheWindowToAScreenOfMorePixels)
{
    TBitmap photo;
    FillWithSquares(photo, 1600, 1200);
    SaveImage(&photo, Folder / "squares.png");
    Start();
    ChooseLoad();
    ASSERT_TRUE(Errors.empty()) << Errors.front();
    ASSERT_EQ(Window->PixelRatio(), 1);
    TThumbPanelEx* panel = Panels().at(0);
    int width = 0;
    DistanceFromPhoto(panel, photo, &width);
    EXPECT_EQ(width, 100);

    Window->SetLeft(1200);
    ASSERT_TRUE(PumpUntil([&] { return Window->PixelRatio() == 2 && panel->PixelRatio == 2; }));
    ASSERT_TRUE(PumpUntil([&] { return DistanceFromPhoto(panel, photo, &width) <= 12 && width == 200; }))
        << DistanceFromPhoto(panel, photo, &width) << " at " << width << " pixels";

    Window->SetLeft(200);
    ASSERT_TRUE(PumpUntil([&] { return Window->PixelRatio() == 1 && panel->PixelRatio == 1; }));
    DistanceFromPhoto(panel, photo, &width);
    EXPECT_EQ(width, 100);
    EXPECT_TRUE(Errors.empty()) << Errors.front();
}

}  // namespace
