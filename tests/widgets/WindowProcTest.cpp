/*
 * Tests object instances, which turn a callable taking TMessage into a procedure that
 * CallWindowProc can call, with TMessage::Result as the return value. ObjectInstanceCount tracks
 * the live instances, and calling or freeing a released one throws. Utility windows from
 * AllocateHWnd own their procedure, which SetWindowLong can swap. When the window is deallocated
 * the installed procedure goes with it, and afterwards queries on that window give 0. The last
 * test checks that MakeLParam keeps negative coordinates.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/Exceptions.h"
#include "graphics/GraphicsObjects.h"
#include "widgets/WindowProcs.h"

namespace {

TEST(ObjectInstanceTest, PassesTheMessageAndReturnsItsResult)
{
    std::vector<UINT> seen;
    // The WParam and LParam given to CallWindowProc reach the callable unchanged in TMessage.
    TFNWndProc proc = MakeObjectInstance([&](TMessage& m) {
        seen.push_back(m.Msg);
        EXPECT_EQ(m.WParam, 7u);
        EXPECT_EQ(m.LParam, -3);
        m.Result = 42;
    });
    EXPECT_EQ(CallWindowProc(proc, 0, WM_MOUSEMOVE, 7, -3), 42);
    EXPECT_EQ(seen, std::vector<UINT>{WM_MOUSEMOVE});
    FreeObjectInstance(proc);
}

TEST(ObjectInstanceTest, AReleasedInstanceIsNeitherCalledNorReleasedAgain)
{
    // Counts are compared with the count before the test, since other instances may already be
    // alive.
    const int before = ObjectInstanceCount();
    bool called = false;
    TFNWndProc proc = MakeObjectInstance([&](TMessage&) { called = true; });
    EXPECT_EQ(ObjectInstanceCount(), before + 1);
    FreeObjectInstance(proc);
    EXPECT_EQ(ObjectInstanceCount(), before);
    EXPECT_THROW(CallWindowProc(proc, 0, WM_MOUSEMOVE, 0, 0), EInvalidOperation);
    EXPECT_THROW(FreeObjectInstance(proc), EInvalidOperation);
    EXPECT_FALSE(called);
}

TEST(ObjectInstanceTest, MayReleaseItselfWhileItRuns)
{
    TFNWndProc proc = nullptr;
    int calls = 0;
    // The instance frees itself during its own call, yet the call finishes with its captured
    // vector intact and still returns 5.
    proc = MakeObjectInstance([&, guard = std::vector<int>(100, 1)](TMessage& m) {
        FreeObjectInstance(proc);
        // The captured state is still there after the release.
        calls += guard[99];
        m.Result = 5;
    });
    EXPECT_EQ(CallWindowProc(proc, 0, WM_LBUTTONUP, 0, 0), 5);
    EXPECT_EQ(calls, 1);
}

TEST(UtilityWindowTest, ItsProcedureCanBeReplacedAndIsReleasedWithTheWindow)
{
    const int before = ObjectInstanceCount();
    std::vector<String> log;
    const HWND wnd = AllocateHWnd([&](TMessage& m) {
        log.push_back("own " + std::to_string(m.Msg));
        m.Result = 1;
    });
    EXPECT_TRUE(IsWindow(wnd));
    const auto own = reinterpret_cast<TFNWndProc>(GetWindowLong(wnd, GWL_WNDPROC));
    TFNWndProc hook = MakeObjectInstance([&](TMessage& m) {
        log.push_back("hook " + std::to_string(m.Msg));
        // The hook forwards the message number plus one to the window's own procedure and adds 10.
        // Sending 0x200 logs 512 for the hook and 513 for the own procedure, which returns 1, so
        // the result is 11.
        m.Result = CallWindowProc(own, wnd, m.Msg + 1, m.WParam, m.LParam) + 10;
    });
    // SetWindowLong returns the procedure it replaced, which is the window's own.
    EXPECT_EQ(SetWindowLong(wnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(hook)), reinterpret_cast<LONG_PTR>(own));
    EXPECT_EQ(SendMessage(wnd, 0x200, 0, 0), 11);
    EXPECT_EQ(log, (std::vector<String>{"hook 512", "own 513"}));

    DeallocateHWnd(wnd);
    EXPECT_FALSE(IsWindow(wnd));
    // The hook went with the window; the replaced procedure is the caller's.
    EXPECT_THROW(FreeObjectInstance(hook), EInvalidOperation);
    // The replaced own procedure is still one live instance until the caller frees it.
    EXPECT_EQ(ObjectInstanceCount(), before + 1);
    FreeObjectInstance(own);
    EXPECT_EQ(ObjectInstanceCount(), before);
}

TEST(UtilityWindowTest, UnknownWindowsGiveZeroAndChangeNothing)
{
    const HWND wnd = AllocateHWnd([](TMessage&) {});
    const LONG_PTR proc = GetWindowLong(wnd, GWL_WNDPROC);
    // Index 0 is not a slot the window keeps, so reading gives 0 and writing stores nothing and
    // leaves the procedure as it was.
    EXPECT_EQ(GetWindowLong(wnd, 0), 0);
    EXPECT_EQ(SetWindowLong(wnd, 0, 1234), 0);
    EXPECT_EQ(GetWindowLong(wnd, GWL_WNDPROC), proc);
    DeallocateHWnd(wnd);
    // Once the window is deallocated, reads, writes and sends on it all return 0.
    EXPECT_EQ(GetWindowLong(wnd, GWL_WNDPROC), 0);
    EXPECT_EQ(SetWindowLong(wnd, GWL_WNDPROC, 1234), 0);
    EXPECT_EQ(SendMessage(wnd, WM_MOUSEMOVE, 0, 0), 0);
}

TEST(MouseMessageTest, PositionsKeepTheirSignThroughLParam)
{
    for (const TPoint p : {Point(0, 0), Point(1919, 1079), Point(-5, 7), Point(12, -300)}) {
        // X and Y are packed into one LPARAM and come back with their sign, so -5 and -300 are
        // read back unchanged.
        const LPARAM lParam = MakeLParam(p.X, p.Y);
        EXPECT_EQ(GetXLParam(lParam), p.X);
        EXPECT_EQ(GetYLParam(lParam), p.Y);
    }
}

}  // namespace
