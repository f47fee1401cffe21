/*
 * Supplies the Qt widget behind every windowed control. Paint events call the control's PaintWith,
 * then paint its graphic children inside the exposed rectangle. Mouse presses, moves and releases
 * are routed by Receiver either to the control itself or to the graphic child under the point.
 * Once a press lands, the pressed child keeps all input until every button is up. Each
 * notification runs through Application->CallHandler, with coordinates made local to the receiving
 * control. ControlOfWidget maps any widget back to the control whose window contains it.
 */
#include "widgets/Controls.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <exception>
#include <memory>
#include <optional>

#include "widgets/Application.h"
#include "widgets/ControlWidget.h"

// The window of a control: paints through the control's Paint and turns Qt's
// mouse events into the control's notifications.
class TControlWidget : public QWidget {
public:
    // Mouse tracking makes Qt deliver moves even when no button is held, so MouseMove fires on
    // hover.
    explicit TControlWidget(TControl* control) : FControl(control) { setMouseTracking(true); }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The exception is caught inside the painter's scope and held until the painter has been
        // destroyed.
        std::exception_ptr error;
        {
            QPainter painter(this);
            try {
                FControl->PaintWith(&painter);
                if (auto* parent = dynamic_cast<TWinControl*>(FControl)) {
                    const QRect area = event->rect();
                    // Graphic children are painted after the control's own Paint, so they appear
                    // above its background, and only those meeting the exposed area are drawn.
                    parent->PaintGraphicControls(&painter, Bounds(area.x(), area.y(), area.width(), area.height()));
                }
            } catch (...) {
                error = std::current_exception();
            }
        }
        // Reported once the painter is closed, so an error box can paint.
        if (error) {
            try {
                std::rethrow_exception(error);
            } catch (...) {
                Application->HandleException(FControl);
            }
        }
    }

    void mousePressEvent(QMouseEvent* event) override { Press(event, false); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { Press(event, true); }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        event->accept();
        TMouseButton button;
        // Releases of buttons other than left, right and middle are accepted but produce no
        // notification.
        if (!ButtonOf(event->button(), button)) return;
        const QPoint p = event->position().toPoint();
        // The receiver is chosen before FPressed is reset, so the release that ends a press still
        // goes to the pressed control.
        TControl* target = Receiver(p);
        // The press stays held until the last button comes up; releasing one of two held buttons
        // keeps routing to the same control.
        if (event->buttons() == Qt::NoButton) FPressed.reset();
        const TPoint at = Local(target, p);
        Application->CallHandler(target, [&] { target->HandleMouseUp(button, ShiftOf(event), at.X, at.Y); });
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        event->accept();
        const QPoint p = event->position().toPoint();
        // During a held press, moves go to the pressed control even outside its bounds, so the
        // local coordinates can be negative or past its size.
        TControl* target = Receiver(p);
        const TPoint at = Local(target, p);
        Application->CallHandler(target, [&] { target->MouseMove(ShiftOf(event), at.X, at.Y); });
    }

private:
    friend TControl* ControlOfWidget(QWidget* widget);

    void Press(QMouseEvent* event, bool doubleClick)
    {
        // Accepted even when nothing handles it: a click belongs to the
        // control under the mouse, never to its parent.
        event->accept();
        TMouseButton button;
        if (!ButtonOf(event->button(), button)) return;
        const QPoint p = event->position().toPoint();
        TControl* target = Receiver(p);
        // The lifetime token is stored so Receiver can tell when the pressed control has been
        // destroyed and fall back to hit-testing.
        FPressed = TPressed{target, target->Lifetime()};
        const TPoint at = Local(target, p);
        Application->CallHandler(target,
                                 [&] { target->HandleMouseDown(button, ShiftOf(event), at.X, at.Y, doubleClick); });
    }

    // The graphic control that a held press belongs to, or the one under
    // the point, or the window's own control.
    TControl* Receiver(const QPoint& p) const
    {
        // An expired press is ignored rather than cleared, and input falls through to the graphic
        // child under the point.
        if (FPressed && !FPressed->Alive.expired()) return FPressed->Control;
        if (auto* parent = dynamic_cast<TWinControl*>(FControl))
            if (TControl* graphic = parent->GraphicControlAt(Point(p.x(), p.y()))) return graphic;
        return FControl;
    }

    TPoint Local(const TControl* target, const QPoint& p) const
    {
        if (target == FControl) return Point(p.x(), p.y());
        // A graphic child's coordinates are relative to its own corner: a child at (10, 20) gets
        // the point (15, 25) as (5, 5).
        return Point(p.x() - target->Left(), p.y() - target->Top());
    }

    static bool ButtonOf(Qt::MouseButton qtButton, TMouseButton& button)
    {
        switch (qtButton) {
        case Qt::LeftButton: button = mbLeft; return true;
        case Qt::RightButton: button = mbRight; return true;
        case Qt::MiddleButton: button = mbMiddle; return true;
        default: return false;
        }
    }

    static TShiftState ShiftOf(const QMouseEvent* event)
    {
        // Both the modifier keys and the buttons still held are included, so a release reports
        // only the buttons that remain down.
        TShiftState shift;
        const Qt::KeyboardModifiers keys = event->modifiers();
        if (keys & Qt::ShiftModifier) shift << ssShift;
        if (keys & Qt::AltModifier) shift << ssAlt;
        if (keys & Qt::ControlModifier) shift << ssCtrl;
        const Qt::MouseButtons buttons = event->buttons();
        if (buttons & Qt::LeftButton) shift << ssLeft;
        if (buttons & Qt::RightButton) shift << ssRight;
        if (buttons & Qt::MiddleButton) shift << ssMiddle;
        return shift;
    }

    struct TPressed {
        TControl* Control;
        // Expires when the control is destroyed; it is taken from TControl::Lifetime.
        std::weak_ptr<const bool> Alive;
    };

    TControl* FControl;
    std::optional<TPressed> FPressed;
};

QWidget* NewControlWidget(TControl* control) { return new TControlWidget(control); }

TControl* ControlOfWidget(QWidget* widget)
{
    // The search walks up through parent widgets, so a widget nested inside a control's window
    // still maps to that control.
    for (; widget != nullptr; widget = widget->parentWidget())
        if (auto* window = dynamic_cast<TControlWidget*>(widget)) return window->FControl;
    return nullptr;
}
