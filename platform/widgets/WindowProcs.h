#pragma once

#include <cstdint>
#include <functional>

#include "widgets/Keys.h"
#include "widgets/WindowHandle.h"

// Window procedures and messages, as the operating system's calls know them:
// a window answers messages through its procedure, which can be read,
// replaced and called. The windows here are the hidden utility windows of
// AllocateHWnd; control windows have no procedure of this kind.

using UINT = unsigned int;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using LONG_PTR = std::intptr_t;

// A window procedure: the address of an object instance.
using TFNWndProc = void*;

// One message as a window procedure sees it; the procedure sets Result.
struct TMessage {
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};

using TWndMethod = std::function<void(TMessage& message)>;

constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;

// WParam of the mouse messages: the buttons and keys held.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

constexpr int GWL_WNDPROC = -4;

// LParam of the mouse messages: x in the low word, y in the high word, both
// signed 16-bit.
inline LPARAM MakeLParam(int x, int y)
{
    return static_cast<LPARAM>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16) |
                               static_cast<std::uint16_t>(x));
}
inline int GetXLParam(LPARAM lParam) { return static_cast<std::int16_t>(lParam & 0xFFFF); }
inline int GetYLParam(LPARAM lParam) { return static_cast<std::int16_t>((lParam >> 16) & 0xFFFF); }

// A window procedure that passes each message to method. It lives until
// FreeObjectInstance, which must come exactly once.
TFNWndProc MakeObjectInstance(TWndMethod method);
// Null is ignored; an instance released before raises EInvalidOperation.
void FreeObjectInstance(TFNWndProc instance);
// How many object instances are alive now.
int ObjectInstanceCount();

// Calls proc with the message and returns its result. A procedure released
// before raises EInvalidOperation.
LRESULT CallWindowProc(TFNWndProc proc, HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);

// A hidden window whose procedure passes every message to method.
HWND AllocateHWnd(TWndMethod method);
// Destroys the window and releases the procedure it has at that moment.
void DeallocateHWnd(HWND wnd);
// Whether wnd is a window of AllocateHWnd that has not been destroyed.
bool IsWindow(HWND wnd);

// With GWL_WNDPROC: the window's procedure, and replacing it (the old one is
// returned and stays alive). Other indexes, and windows that do not exist,
// give 0 and change nothing.
LONG_PTR GetWindowLong(HWND wnd, int index);
LONG_PTR SetWindowLong(HWND wnd, int index, LONG_PTR value);

// Calls the window's procedure with the message; 0 for no window.
LRESULT SendMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
