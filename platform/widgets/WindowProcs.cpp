/*
 * Emulates window procedures in memory: an object instance is a heap TObjectInstance whose address
 * serves as the procedure and is listed in a live set, and a utility window is a heap
 * TUtilityWindow whose address is its handle, kept in a map. Calls and releases check the live
 * set, and SendMessage routes through the window's current procedure.
 */
#include "widgets/WindowProcs.h"

#include <map>
#include <set>

#include "base/Exceptions.h"

namespace {

struct TObjectInstance {
    TWndMethod Method;
};

// Only instances in this set may be called or released, so a stale
// procedure is reported instead of being run.
std::set<TFNWndProc>& LiveInstances()
{
    // Function-local statics, made on first use.
    static std::set<TFNWndProc> live;
    return live;
}

struct TUtilityWindow {
    TFNWndProc Proc;
};

std::map<HWND, TUtilityWindow*>& UtilityWindows()
{
    static std::map<HWND, TUtilityWindow*> windows;
    return windows;
}

TUtilityWindow* WindowOf(HWND wnd)
{
    const auto it = UtilityWindows().find(wnd);
    return it == UtilityWindows().end() ? nullptr : it->second;
}

}  // namespace

TFNWndProc MakeObjectInstance(TWndMethod method)
{
    // Each call allocates, so each instance has a distinct address.
    TFNWndProc instance = new TObjectInstance{std::move(method)};
    LiveInstances().insert(instance);
    return instance;
}

void FreeObjectInstance(TFNWndProc instance)
{
    if (instance == nullptr) return;
    // erase returns 0 for an address that is not live, so a second release is reported before
    // anything is deleted.
    if (LiveInstances().erase(instance) == 0) throw EInvalidOperation("A window procedure was released twice.");
    delete static_cast<TObjectInstance*>(instance);
}

int ObjectInstanceCount() { return static_cast<int>(LiveInstances().size()); }

LRESULT CallWindowProc(TFNWndProc proc, HWND, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (LiveInstances().count(proc) == 0) throw EInvalidOperation("A released window procedure was called.");
    // A copy: the procedure may release itself while it runs, as a drag
    // does when a message ends it.
    const TWndMethod method = static_cast<TObjectInstance*>(proc)->Method;
    TMessage message;
    message.Msg = msg;
    message.WParam = wParam;
    message.LParam = lParam;
    method(message);
    return message.Result;
}

HWND AllocateHWnd(TWndMethod method)
{
    auto* window = new TUtilityWindow{MakeObjectInstance(std::move(method))};
    // The window's address, so a handle is never 0.
    const HWND wnd = reinterpret_cast<HWND>(window);
    UtilityWindows()[wnd] = window;
    return wnd;
}

void DeallocateHWnd(HWND wnd)
{
    // An unknown or already destroyed handle is ignored.
    TUtilityWindow* window = WindowOf(wnd);
    if (window == nullptr) return;
    UtilityWindows().erase(wnd);
    const TFNWndProc proc = window->Proc;
    delete window;
    // The procedure freed is the current one, which SetWindowLong may have replaced.
    FreeObjectInstance(proc);
}

bool IsWindow(HWND wnd) { return WindowOf(wnd) != nullptr; }

LONG_PTR GetWindowLong(HWND wnd, int index)
{
    TUtilityWindow* window = WindowOf(wnd);
    if (window == nullptr || index != GWL_WNDPROC) return 0;
    return reinterpret_cast<LONG_PTR>(window->Proc);
}

LONG_PTR SetWindowLong(HWND wnd, int index, LONG_PTR value)
{
    TUtilityWindow* window = WindowOf(wnd);
    if (window == nullptr || index != GWL_WNDPROC) return 0;
    const TFNWndProc old = window->Proc;
    // The new value is not checked here; CallWindowProc checks it when a message arrives.
    window->Proc = reinterpret_cast<TFNWndProc>(value);
    return reinterpret_cast<LONG_PTR>(old);
}

LRESULT SendMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    TUtilityWindow* window = WindowOf(wnd);
    if (window == nullptr) return 0;
    return CallWindowProc(window->Proc, wnd, msg, wParam, lParam);
}
