/*
 * Drives the main window with simulated clicks and keys over seven loaded images, and reads the
 * selection back from the panels. The highlight colour marks selected places, and a frame of
 * clWindowText marks the current one. Further tests check the pixels the highlight puts on the
 * screen and the three clipboard formats Ctrl+C writes. They also check that Return passes the
 * selected images, or else the current one, to xdg-open, which here is a script placed first on
 * PATH that records its arguments.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>

#include "WindowTestSupport.h"
#include "controls/ThumbPanelEx.h"
#include "graphics/Bitmap.h"
#include "graphics/GraphicsObjects.h"
#include "tests/support/FileBytes.h"
#include "widgets/Grab.h"
#include "widgets/Keys.h"
#include "widgets/Simulate.h"

namespace {

// A window over seven images, loaded: three to a row, the first name with a
// space in it.
class SelectionWindowTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        int second = 0;
        for (const char* name : Names) WriteSolidImage(Folder / name, clTeal, ++second);
        Start();
        Window->Load1Click(Window);
        // A fatal failure in SetUp stops the test body from running, so no test works on a partly
        // loaded grid.
        ASSERT_EQ(Window->PanelList->Count(), 7);
    }

    TThumbPanelEx* Panel(int place) const { return static_cast<TThumbPanelEx*>(Window->PanelList->Items(place)); }

    // A press and release on a panel's picture with the modifiers of shift.
    void ClickPanel(int place, TShiftState shift = {})
    {
        SimulateMouseDown(Panel(place)->image, mbLeft, shift, 3, 3);
        // The release passes the same modifiers with ssLeft added.
        SimulateMouseUp(Panel(place)->image, mbLeft, shift << ssLeft, 3, 3);
    }

    void Key(WORD key, TShiftState shift = {}) { SimulateKey(Window, key, shift); }

    // The places whose panels show the selection's highlight.
    std::vector<int> Highlighted() const
    {
        std::vector<int> places;
        for (int i = 0; i < Window->PanelList->Count(); ++i)
            if (Panel(i)->Color() == clHighlight && Panel(i)->Repaint) places.push_back(i);
        return places;
    }

    // The places whose panels carry the focus mark.
    std::vector<int> FocusMarked() const
    {
        std::vector<int> places;
        for (int i = 0; i < Window->PanelList->Count(); ++i)
            if (Panel(i)->FrameColor() == clWindowText) places.push_back(i);
        return places;
    }

    // Whether the panel lies wholly inside the visible part of the client area.
    bool InView(int place) const
    {
        const int top = Window->VertScrollBar()->Position();
        // Top is measured in the scrolled content, so it is compared with the scroll position and
        // the client height, not with zero.
        return Panel(place)->Top() >= top &&
               Panel(place)->Top() + Panel(place)->Height() <= top + Window->ClientHeight();
    }

    // The tests expect place k to show Names[k], so place 0 is the name with a space.
    static constexpr const char* Names[] = {"a b.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp", "f.bmp", "g.bmp"};
};

using Places = std::vector<int>;

TEST_F(SelectionWindowTest, ClickCtrlClickAndShiftClickSelect)
{
    EXPECT_EQ(Highlighted(), Places{});
    EXPECT_EQ(FocusMarked(), Places{});
    const struct {
        const char* Action;
        int Place;
        TShiftState Shift;
        Places Selected;
    } steps[] = {
        {"click", 1, {}, {1}},
        {"Ctrl+click", 3, {ssCtrl}, {1, 3}},
        {"Shift+click from the last", 5, {ssShift}, {3, 4, 5}},
        {"Ctrl+click on a selected one", 4, {ssCtrl}, {3, 5}},
        {"Shift+click backwards", 2, {ssShift}, {2, 3, 4}},
        {"click on a selected one", 3, {}, {3}},
        {"click on another", 0, {}, {0}},
    };
    // Each step checks the whole selection. Shift+click at 5 ranges from the Ctrl+clicked 3 and
    // drops 1. The later Shift+click at 2 ranges from 4, the last Ctrl+click, even though that
    // click deselected 4.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Action);
        ClickPanel(step.Place, step.Shift);
        EXPECT_EQ(Highlighted(), step.Selected);
        EXPECT_EQ(FocusMarked(), Places{step.Place});
    }
    EXPECT_TRUE(Errors.empty());
}

TEST_F(SelectionWindowTest, KeysMoveTheCurrentPanelAndShiftExtends)
{
    const struct {
        const char* Keys;
        WORD Key;
        TShiftState Shift;
        Places Selected;
        int Current;
    } steps[] = {
        {"the first key selects the first panel", VK_DOWN, {}, {0}, 0},
        {"Right", VK_RIGHT, {}, {1}, 1},
        {"Down a row", VK_DOWN, {}, {4}, 4},
        {"Shift+Right", VK_RIGHT, {ssShift}, {4, 5}, 5},
        {"Shift+Up from the same anchor", VK_UP, {ssShift}, {2, 3, 4}, 2},
        {"End", VK_END, {}, {6}, 6},
        {"Shift+Page Up", VK_PRIOR, {ssShift}, {3, 4, 5, 6}, 3},
        {"Home", VK_HOME, {}, {0}, 0},
        {"Page Down", VK_NEXT, {}, {3}, 3},
        {"Shift+End", VK_END, {ssShift}, {3, 4, 5, 6}, 6},
        {"Escape clears", VK_ESCAPE, {}, {}, 6},
        {"Ctrl+A selects all", 'A', {ssCtrl}, {0, 1, 2, 3, 4, 5, 6}, 6},
        {"Left", VK_LEFT, {}, {5}, 5},
    };
    // With three panels a row, Down from 1 is 4. Shift+Up from 5 reaches 2 while the anchor stays
    // at 4. Page Up from 6 lands on 3, one row up in this window. Escape clears the selection but
    // keeps 6 current.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Keys);
        Key(step.Key, step.Shift);
        EXPECT_EQ(Highlighted(), step.Selected);
        EXPECT_EQ(FocusMarked(), Places{step.Current});
        // Every move must also scroll the current panel wholly into view.
        EXPECT_TRUE(InView(step.Current)) << "scrolled to " << Window->VertScrollBar()->Position();
    }
    EXPECT_TRUE(Errors.empty());
}

// The highlight is on the screen: behind the picture and the caption.
TEST_F(SelectionWindowTest, SelectedPanelShowsTheHighlightColour)
{
    ClickPanel(2);
    // Lets the click's repaint reach the screen before the grab.
    Application->ProcessMessages();
    TBitmap shot;
    GrabControl(Panel(2), &shot);
    const TColor highlight = ColorToRGB(clHighlight);
    // Inside the bevel, beside the picture.
    const uint8_t* pixel = static_cast<const uint8_t*>(shot.ScanLine(5)) + 4 * 5;
    // The grab is read as four bytes a pixel with blue first, so the bytes go into RGB in reverse
    // order.
    EXPECT_EQ(RGB(pixel[2], pixel[1], pixel[0]), highlight);
    GrabControl(Panel(1), &shot);
    pixel = static_cast<const uint8_t*>(shot.ScanLine(5)) + 4 * 5;
    EXPECT_NE(RGB(pixel[2], pixel[1], pixel[0]), highlight);
}

// The files' URIs with every byte but the unreserved ones as %XX, written
// out by hand; the test folder's name needs no quoting.
TEST_F(SelectionWindowTest, CtrlCCopiesTheSelectedFilesInThreeFormats)
{
    const String folder = Folder.Path();
    // The folder may hold only characters that need no percent-encoding, so the expected URIs can
    // be built by joining the folder as it is.
    ASSERT_EQ(folder.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-"),
              String::npos);
    ClickPanel(0);
    ClickPanel(2, {ssCtrl});
    Key('C', {ssCtrl});
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // The URI list ends each line with CR LF, and the space in the name is encoded as %20.
    EXPECT_EQ(data->data("text/uri-list").toStdString(),
              "file://" + folder + "/a%20b.bmp\r\nfile://" + folder + "/c.bmp\r\n");
    // The GNOME format is the word copy, then one URI a line, with no newline after the last.
    EXPECT_EQ(data->data("x-special/gnome-copied-files").toStdString(),
              "copy\nfile://" + folder + "/a%20b.bmp\nfile://" + folder + "/c.bmp");
    // The plain text holds the bare paths, with the space unencoded.
    EXPECT_EQ(data->text().toStdString(), folder + "/a b.bmp\n" + folder + "/c.bmp");
    EXPECT_TRUE(Errors.empty());
}

// A stand-in xdg-open first on PATH adds its arguments to a record file.
class OpenSelectionTest : public SelectionWindowTest {
protected:
    void SetUp() override
    {
        // PATH is saved before the base SetUp, so TearDown can restore it whatever fails
        // afterwards.
        const char* path = std::getenv("PATH");
        SavedPath = path != nullptr ? path : "";
        SelectionWindowTest::SetUp();
        ASSERT_EQ(mkdir((Folder / "opener").c_str(), 0755), 0);
        // The script appends each of its arguments, one a line, to opened.txt.
        WriteFileBytes(Folder / "opener/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + Record() + "\"\n");
        ASSERT_EQ(chmod((Folder / "opener/xdg-open").c_str(), 0755), 0);
        // The opener folder goes ahead of the saved PATH, so its xdg-open is found first.
        setenv("PATH", (Folder / "opener:" + SavedPath).c_str(), 1);
    }

    void TearDown() override
    {
        setenv("PATH", SavedPath.c_str(), 1);
        SelectionWindowTest::TearDown();
    }

    String Record() const { return Folder / "opened.txt"; }

    // The arguments of the openers started, sorted, once there are count.
    std::vector<String> Opened(size_t count)
    {
        std::vector<String> lines;
        // The openers run as separate processes and may write late, so the record is reread every
        // 10 ms for up to 1000 tries. A last line without its newline is not counted. If fewer
        // than count lines arrive, what there is gets returned and the comparison fails.
        for (int i = 0; i < 1000; ++i) {
            lines.clear();
            if (FileExists(Record())) {
                const String text = ReadFileBytes(Record());
                for (size_t at = 0, end; (end = text.find('\n', at)) != String::npos; at = end + 1)
                    lines.push_back(text.substr(at, end - at));
            }
            if (lines.size() >= count) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Sorted because the order in which the openers write is not fixed.
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    String SavedPath;
};

TEST_F(OpenSelectionTest, ReturnOpensTheSelectedImagesOrTheCurrentOne)
{
    const String uri = "file://" + Folder.Path() + "/";
    ClickPanel(1);
    ClickPanel(3, {ssCtrl});
    Key(VK_RETURN);
    EXPECT_EQ(Opened(2), (std::vector<String>{uri + "b.bmp", uri + "d.bmp"}));
    // Deleted so the second count starts from an empty record.
    std::remove(Record().c_str());
    Key(VK_ESCAPE);
    // Escape cleared the selection and left 3, the last one clicked, current, so Return opens that
    // image alone.
    Key(VK_RETURN);
    EXPECT_EQ(Opened(1), std::vector<String>{uri + "d.bmp"});
    EXPECT_TRUE(Errors.empty());
}

}  // namespace
