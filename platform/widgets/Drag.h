#pragma once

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
