#include "widgets/Drag.h"

#include <QApplication>
#include <QByteArray>
#include <QDrag>
#include <QMimeData>
#include <QPointer>
#include <QWidget>
#include <cstdlib>
#include <exception>
#include <memory>
#include <utility>

#include "base/SysUtils.h"

#include "widgets/Capture.h"
#include "widgets/ControlWidget.h"
#include "widgets/Controls.h"
#include "widgets/Cursors.h"
#include "widgets/WindowProcs.h"

// The drag notifications are protected members of the controls.
struct TDragAccess {
    static void DragOver(TControl* control, TObject* source, TPoint p, TDragState state, bool& accept)
    {
        control->DragOver(source, p.X, p.Y, state, accept);
    }
    static void DragDrop(TControl* control, TObject* source, TPoint p) { control->DragDrop(source, p.X, p.Y); }
    static void EndDrag(TControl* control, TObject* target, TPoint p) { control->EndDrag(target, p.X, p.Y); }
};

namespace {

struct TDragSession {
    TControl* Source = nullptr;
    TControl* Target = nullptr;
    // Where the drag was begun, in screen coordinates.
    TPoint Start;
    // The latest position over Target, in its client coordinates.
    TPoint TargetPos;
    HWND CaptureWnd = 0;
    // Begun at once, or moved past the threshold.
    bool Active = false;
    bool Finishing = false;
    // Ended: the routines further up the stack stop.
    bool Over = false;
};

// Held by each routine while it runs, so that a handler that ends the drag
// leaves them a session to look at.
std::shared_ptr<TDragSession> Current;

TDesktopDragEvent DesktopDragHandler;

void DragDone(bool drop);

// The control under the point: a windowed one, or a graphic control on it.
TControl* ControlAt(TPoint screen)
{
    QWidget* widget = QApplication::widgetAt(screen.X, screen.Y);
    TControl* control = widget != nullptr ? ControlOfWidget(widget) : nullptr;
    if (auto* parent = dynamic_cast<TWinControl*>(control))
        if (TControl* graphic = parent->GraphicControlAt(parent->ScreenToClient(screen))) return graphic;
    return control;
}

// The target's answer; the machinery offers acceptance, the target may
// take it back.
bool AskTarget(TDragSession& drag, TDragState state)
{
    if (drag.Target == nullptr) return false;
    bool accept = true;
    TDragAccess::DragOver(drag.Target, drag.Source, drag.TargetPos, state, accept);
    return accept;
}

// The window that a control is shown in: its own, or its parent's for a
// graphic control.
QWidget* WindowOf(TControl* control)
{
    while (control != nullptr && !control->HasWindow()) control = control->Parent();
    return control != nullptr ? TWidgetAccess::Widget(control) : nullptr;
}

// Past the program's windows with the left button held: the drag ends here
// and the desktop's drag of the source's files begins, when there are files.
bool HandToDesktop(const std::shared_ptr<TDragSession>& drag, TPoint screen, WPARAM keys)
{
    if (!DesktopDragHandler || drag->Source == nullptr || (keys & MK_LBUTTON) == 0) return false;
    if (QApplication::widgetAt(screen.X, screen.Y) != nullptr) return false;
    const std::vector<String> files = DesktopDragHandler(drag->Source);
    if (drag->Over || files.empty()) return false;
    const QPointer<QWidget> window = WindowOf(drag->Source);
    DragDone(false);
    if (window == nullptr) return true;
    QByteArray uriList;
    for (const String& file : files) uriList += QByteArray::fromStdString(FileUri(file)) + "\r\n";
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/uri-list"), uriList);
    // Owned by the window; Qt deletes it once the drop is done.
    auto* desktopDrag = new QDrag(window);
    desktopDrag->setMimeData(data);
    desktopDrag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    return true;
}

void DragTo(const std::shared_ptr<TDragSession>& drag, TPoint screen, WPARAM keys)
{
    if (HandToDesktop(drag, screen, keys)) return;
    TControl* target = ControlAt(screen);
    if (target != drag->Target) {
        AskTarget(*drag, dsDragLeave);
        if (drag->Over) return;
        drag->Target = target;
        if (target != nullptr) drag->TargetPos = target->ScreenToClient(screen);
        AskTarget(*drag, dsDragEnter);
        if (drag->Over) return;
    }
    if (drag->Target != nullptr) drag->TargetPos = drag->Target->ScreenToClient(screen);
    const bool accepted = AskTarget(*drag, dsDragMove);
    if (drag->Over) return;
    SetScreenCursor(accepted ? crDrag : crNoDrop);
}

void ReleaseDragCapture(TDragSession& drag)
{
    ReleaseCapture();
    SetScreenCursor(crDefault);
    const HWND wnd = drag.CaptureWnd;
    drag.CaptureWnd = 0;
    DeallocateHWnd(wnd);
}

void DragDone(bool drop)
{
    const std::shared_ptr<TDragSession> drag = Current;
    if (drag == nullptr || drag->Finishing) return;
    drag->Finishing = true;
    ReleaseDragCapture(*drag);
    // The source hears the end even when the target's handlers fail.
    bool accepted = false;
    std::exception_ptr error;
    try {
        accepted = AskTarget(*drag, dsDragLeave) && drop;
        if (accepted && drag->Target != nullptr) TDragAccess::DragDrop(drag->Target, drag->Source, drag->TargetPos);
    } catch (...) {
        error = std::current_exception();
    }
    drag->Over = true;
    Current.reset();
    TControl* target = accepted ? drag->Target : nullptr;
    if (drag->Source != nullptr)
        TDragAccess::EndDrag(drag->Source, target, target != nullptr ? drag->TargetPos : TPoint{});
    if (error) std::rethrow_exception(error);
}

void DragWndProc(TMessage& message)
{
    const std::shared_ptr<TDragSession> drag = Current;
    if (drag == nullptr) return;
    switch (message.Msg) {
    case WM_MOUSEMOVE: {
        const TPoint p = Point(GetXLParam(message.LParam), GetYLParam(message.LParam));
        if (!drag->Active) {
            if (std::abs(p.X - drag->Start.X) < DragThreshold && std::abs(p.Y - drag->Start.Y) < DragThreshold) return;
            drag->Active = true;
        }
        DragTo(drag, p, message.WParam);
        break;
    }
    case WM_LBUTTONUP: DragDone(true); break;
    case WM_KEYDOWN:
        if (message.WParam == VK_ESCAPE) DragDone(false);
        break;
    default: break;
    }
}

void DragControlDestroyed(TControl* control)
{
    const std::shared_ptr<TDragSession> drag = Current;
    if (drag == nullptr) return;
    if (drag->Target == control) drag->Target = nullptr;
    if (drag->Source != control) return;
    drag->Source = nullptr;
    if (drag->Finishing) return;
    drag->Over = true;
    Current.reset();
    ReleaseDragCapture(*drag);
}

}  // namespace

void TControl::BeginDrag(bool immediate)
{
    if (Current != nullptr) return;
    SetControlDestroyedHandler(DragControlDestroyed);
    const auto drag = std::make_shared<TDragSession>();
    drag->Source = this;
    drag->Start = GetCursorPos();
    drag->Active = immediate;
    Current = drag;
    drag->CaptureWnd = AllocateHWnd(DragWndProc);
    SetCapture(drag->CaptureWnd);
    if (immediate) DragTo(drag, drag->Start, 0);
}

void SetDesktopDragHandler(TDesktopDragEvent handler) { DesktopDragHandler = std::move(handler); }

bool TControl::Dragging() const { return Current != nullptr && Current->Source == this; }
