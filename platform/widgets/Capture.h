#pragma once

#include "graphics/GraphicsObjects.h"
#include "widgets/WindowHandle.h"

// The mouse capture. While a window holds it, every mouse action in the
// application goes to that window's procedure as a message instead of to the
// control under the mouse: WM_MOUSEMOVE and the button messages, with the
// position in screen coordinates in LParam and the buttons and keys held in
// WParam. The Escape key goes there too, as WM_KEYDOWN.

// Returns the window that held the capture before.
HWND SetCapture(HWND wnd);
void ReleaseCapture();
// The window holding the capture, or 0.
HWND GetCapture();

// Where the mouse was at the application's latest mouse action, in screen
// coordinates.
TPoint GetCursorPos();
