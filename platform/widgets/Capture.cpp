/*
 * Keeps one process-wide capture window and the latest cursor position, and turns Qt input into
 * window messages for that window. WatchMouse installs a single TMouseWatch as an application-wide
 * event filter. For each widget mouse event, the filter records the screen position in CursorPos.
 * While Capture is nonzero, it also swallows the event and sends the matching message to Capture
 * through Deliver; Escape presses are handled the same way. SetCapture, ReleaseCapture and
 * GetCapture only read or write Capture, so a change takes effect from the next event.
 */
#include "widgets/Capture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "widgets/Application.h"
#include "widgets/ControlWidget.h"
#include "widgets/WindowProcs.h"

namespace {

HWND Capture = 0;
TPoint CursorPos;

// A double click counts as a plain press, so the holder sees a second WM_LBUTTONDOWN rather than a
// double-click message; any button other than these three gives 0.
UINT MessageOf(const QMouseEvent* event)
{
    const Qt::MouseButton button = event->button();
    switch (event->type()) {
    case QEvent::MouseMove: return WM_MOUSEMOVE;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return button == Qt::LeftButton     ? WM_LBUTTONDOWN
               : button == Qt::RightButton  ? WM_RBUTTONDOWN
               : button == Qt::MiddleButton ? WM_MBUTTONDOWN
                                            : 0;
    case QEvent::MouseButtonRelease:
        return button == Qt::LeftButton     ? WM_LBUTTONUP
               : button == Qt::RightButton  ? WM_RBUTTONUP
               : button == Qt::MiddleButton ? WM_MBUTTONUP
                                            : 0;
    default: return 0;
    }
}

// Built from the buttons Qt reports as held at this event. A release therefore omits the button
// just released: a left release with nothing else held gives 0.
WPARAM KeysOf(const QMouseEvent* event)
{
    WPARAM keys = 0;
    const Qt::MouseButtons buttons = event->buttons();
    if (buttons & Qt::LeftButton) keys |= MK_LBUTTON;
    if (buttons & Qt::RightButton) keys |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) keys |= MK_MBUTTON;
    if (event->modifiers() & Qt::ShiftModifier) keys |= MK_SHIFT;
    if (event->modifiers() & Qt::ControlModifier) keys |= MK_CONTROL;
    return keys;
}

void Deliver(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Capture is read here, at send time, so a handler that calls SetCapture redirects the next
    // message, not this one.
    Application->CallHandler(nullptr, [&] { SendMessage(Capture, msg, wParam, lParam); });
}

// Sees every event of the application before its receiver does. Only the
// widgets' events are taken: a top-level window passes its input on to one
// of its widgets, where it is seen once.
class TMouseWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (!object->isWidgetType()) return false;
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint global = mouse->globalPosition().toPoint();
            CursorPos = Point(global.x(), global.y());
            // CursorPos is stored before this test, so GetCursorPos follows the mouse even when no
            // window holds the capture.
            if (Capture == 0) return false;
            const UINT msg = MessageOf(mouse);
            // An event with no message, such as a fourth button, is still swallowed below, so no
            // widget receives any mouse event while the capture is held.
            if (msg != 0) Deliver(msg, KeysOf(mouse), MakeLParam(global.x(), global.y()));
            event->accept();
            return true;
        }
        case QEvent::KeyPress:
            // Every other key passes on to its receiver as usual, capture or not.
            if (Capture == 0 || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape) return false;
            Deliver(WM_KEYDOWN, VK_ESCAPE, 0);
            event->accept();
            return true;
        default: return false;
        }
    }
};

}  // namespace

void WatchMouse()
{
    // Guards against a second filter, which would deliver each captured message twice; the filter
    // is parented to qApp, which then owns it.
    static bool watching = false;
    if (watching) return;
    qApp->installEventFilter(new TMouseWatch(qApp));
    watching = true;
}

HWND SetCapture(HWND wnd)
{
    // Returning the old holder lets a caller put it back once it is done.
    const HWND previous = Capture;
    Capture = wnd;
    return previous;
}

void ReleaseCapture() { Capture = 0; }

HWND GetCapture() { return Capture; }

TPoint GetCursorPos() { return CursorPos; }
