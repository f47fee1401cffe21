#include "controls/ThumbPanelEx.h"

#include <memory>

#include "widgets/Capture.h"

void TThumbPanelEx::Click() { DragState = 0; }

void TThumbPanelEx::DblClick() {}

void TThumbPanelEx::MouseDown(TMouseButton button, TShiftState, int, int)
{
    if (DragDrop && button == mbRight) {
        DragState = 1;
        BeginDrag(true);
    }
}

void TThumbPanelEx::MouseMove(TShiftState shift, int, int)
{
    if (DragDrop && shift.Contains(ssLeft)) BeginDrag(true);
}

void TThumbPanelEx::DragOver(TObject*, int, int, TDragState state, bool& accept)
{
    if (state == dsDragEnter && DragState == 1) InstallInterception();
    accept = false;
}

void TThumbPanelEx::EndDrag(TObject*, int, int) { ReleaseInterception(); }

void TThumbPanelEx::imageClick(TObject*)
{
    if (OnClick) OnClick(this);
}

void TThumbPanelEx::imageDblClick(TObject*)
{
    if (OnDblClick) OnDblClick(this);
}

// A handler that throws stops the press there: no drag begins.
void TThumbPanelEx::imageMouseDown(TObject*, TMouseButton button, TShiftState shift, int x, int y)
{
    const std::weak_ptr<const bool> alive = Lifetime();
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
    if (alive.expired()) return;
    if (DragDrop && button == mbRight) {
        DragState = 1;
        image->BeginDrag(true);
    }
}

void TThumbPanelEx::imageMouseMove(TObject*, TShiftState shift, int x, int y)
{
    const std::weak_ptr<const bool> alive = Lifetime();
    if (OnMouseMove) OnMouseMove(this, shift, x, y);
    if (alive.expired()) return;
    if (DragDrop && shift.Contains(ssLeft)) {
        // The drag enters the picture at once, which calls the owner's
        // OnDragOver.
        image->BeginDrag(true);
        if (alive.expired()) return;
        image->SetHint(FImageFileName);
    }
}

// The drag goes on when the owner's handler throws, so a right-button drag
// gets its interception then too, and still drops on the right button.
void TThumbPanelEx::imageDragOver(TObject*, TObject* source, int x, int y, TDragState state, bool& accept)
{
    const std::weak_ptr<const bool> alive = Lifetime();
    const bool intercept = state == dsDragEnter;
    try {
        if (OnDragOver) OnDragOver(this, source, x, y, state, accept);
    } catch (...) {
        if (intercept && !alive.expired() && DragState == 1) InstallInterception();
        throw;
    }
    if (intercept && !alive.expired() && DragState == 1) InstallInterception();
}

// The drag is over whatever the owner's handler does: the saved procedure
// is released when it throws too. A handler that destroys the panel leaves
// the release to the destructor.
void TThumbPanelEx::imageEndDrag(TObject*, TObject* target, int x, int y)
{
    const std::weak_ptr<const bool> alive = Lifetime();
    try {
        if (OnEndDrag) OnEndDrag(this, target, x, y);
    } catch (...) {
        if (!alive.expired()) ReleaseInterception();
        throw;
    }
    if (!alive.expired()) ReleaseInterception();
}

// A begun drag enters its source first, so the interception is in place
// before any mouse message reaches the capture window.
void TThumbPanelEx::InstallInterception()
{
    DragState = 2;
    CaptureWnd = GetCapture();
    SavedWndProc = reinterpret_cast<TFNWndProc>(GetWindowLong(CaptureWnd, GWL_WNDPROC));
    TFNWndProc interception = MakeObjectInstance([this](TMessage& message) { RightDragWndProc(message); });
    SetWindowLong(CaptureWnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(interception));
}

void TThumbPanelEx::RightDragWndProc(TMessage& message)
{
    if (message.Msg == WM_LBUTTONUP) return;
    if (message.Msg == WM_RBUTTONUP) message.Msg = WM_LBUTTONUP;
    message.Result = CallWindowProc(SavedWndProc, CaptureWnd, message.Msg, message.WParam, message.LParam);
}

// The capture window released the interception when it was destroyed.
void TThumbPanelEx::ReleaseInterception()
{
    if (SavedWndProc == nullptr) return;
    DragState = 0;
    FreeObjectInstance(SavedWndProc);
    SavedWndProc = nullptr;
}

// Nothing may call into a destroyed panel. While the capture window lives,
// it gets its own procedure back and releases it itself when it goes; once
// it is gone, the interception went with it and only the saved procedure is
// left, as at the end of a drag.
void TThumbPanelEx::TakeOutInterception()
{
    if (SavedWndProc == nullptr) return;
    if (IsWindow(CaptureWnd)) {
        const LONG_PTR interception = SetWindowLong(CaptureWnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(SavedWndProc));
        FreeObjectInstance(reinterpret_cast<TFNWndProc>(interception));
        SavedWndProc = nullptr;
        DragState = 0;
        return;
    }
    ReleaseInterception();
}
