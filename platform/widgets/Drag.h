#pragma once

#include <functional>
#include <vector>

#include "base/Types.h"

class TControl;

// The drag machinery behind TControl::BeginDrag and TControl::Dragging, which
// are defined with it, in Drag.cpp: it lies above the controls.
//
// A drag takes the mouse capture with a hidden window of its own
// (AllocateHWnd; GetCapture names it while the drag runs). That window's
// procedure moves the drag on WM_MOUSEMOVE, drops on WM_LBUTTONUP and cancels
// on Escape. The control under the mouse hears the drag enter, move over and
// leave it, and its answer picks the pointer: crDrag where it accepts,
// crNoDrop elsewhere. At the end the capture is released and the capture
// window destroyed, with the procedure it has at that moment; the control
// under the mouse hears the drag leave, takes the drop if it accepts it, and
// last the source hears the end of the drag, with that control as target,
// or with null and (0, 0) when nothing took a drop. Nothing is told to a
// control after its destruction: a destroyed target is forgotten, and a
// destroyed source ends the drag without any notification.

// How far, in pixels along either axis, the mouse travels before a drag that
// was not begun at once starts.
constexpr int DragThreshold = 5;

// A drag with the left button held whose pointer leaves the program's
// windows is handed to the desktop when this handler gives files (absolute
// paths) for its source: the drag in the window ends as a cancelled one
// (the source hears EndDrag with no target), and a drag of the desktop
// carries the files as text/uri-list to whatever program takes the drop,
// copied, or moved when Shift is held. Without a handler, or without files,
// the drag stays with the window. Null takes the handler away.
using TDesktopDragEvent = std::function<std::vector<String>(TControl* source)>;
void SetDesktopDragHandler(TDesktopDragEvent handler);
