#pragma once

#include <cstdint>

// A window handle: an opaque value naming one window (a control's, or a
// hidden one of AllocateHWnd); 0 is none.
using HWND = std::uintptr_t;
