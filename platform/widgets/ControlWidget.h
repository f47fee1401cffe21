#pragma once

class QWidget;
class TControl;

// For the widgets library's own .cpp files.

// A plain control window: paints through control's Paint and passes the
// mouse input on to its notifications.
QWidget* NewControlWidget(TControl* control);

// The control whose window holds widget, or null.
TControl* ControlOfWidget(QWidget* widget);

// While one lives, the windows paint what is invalid at once (Update)
// rather than at most once a frame.
class TPaintNow {
public:
    TPaintNow() { ++Depth; }
    ~TPaintNow() { --Depth; }
    TPaintNow(const TPaintNow&) = delete;
    TPaintNow& operator=(const TPaintNow&) = delete;
    static bool Active() { return Depth > 0; }

private:
    static inline int Depth = 0;
};

// Called first in the destructor of every control once set. The drag
// machinery (widgets/Drag.cpp), which lies above the controls, sets it when
// a drag begins, so that it never calls a destroyed control.
void SetControlDestroyedHandler(void (*handler)(TControl* control));

// Starts following the mouse for the capture (widgets/Capture.h); needs the
// windowing system.
void WatchMouse();

// The windows of a control, for the input simulation.
struct TWidgetAccess {
    static QWidget* Widget(TControl* control);
    static QWidget* ClientWidget(TControl* control);
};
