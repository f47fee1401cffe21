#pragma once

#include "widgets/Controls.h"
#include "widgets/Keys.h"

class TForm;
class TMenuItem;

// Input for tests, delivered as the windowing system delivers it: Qt input
// events sent to the window under the point, so that a point over a child
// control reaches the child in its own coordinates, and a button held down
// keeps the events with the window it was pressed on. x and y are in the
// client coordinates of control. Forms must be shown for menus to open.

void SimulateMouseDown(TControl* control, TMouseButton button, TShiftState shift, int x, int y);
void SimulateMouseMove(TControl* control, TShiftState shift, int x, int y);
void SimulateMouseUp(TControl* control, TMouseButton button, TShiftState shift, int x, int y);
// Press and release of the left button.
void SimulateClick(TControl* control, int x, int y);
// Press, release, the second press as a double click, release.
void SimulateDblClick(TControl* control, int x, int y);
// Turns the wheel by delta eighths of a degree (120 is one notch; negative
// turns towards the user, which scrolls down).
void SimulateWheel(TControl* control, int x, int y, int delta);

// Presses and releases Escape in the control's window.
void SimulateEscapeKey(TControl* control);
// Presses and releases key with the modifiers of shift in the active
// window, as the keyboard does: the menus' short cuts first, then the
// widget that holds the focus. The control's form becomes the active window.
void SimulateKey(TControl* control, WORD key, TShiftState shift);

// Answers the modal message box that is open now with its Yes (or No)
// button and returns the box's text; EInvalidOperation when none is open.
String SimulateAnswerBox(bool yes);

// Clicks a top-level item in the menu bar of its form, which opens its
// drop-down.
void SimulateOpenMenu(TMenuItem* item);
// Opens the drop-down that holds item and clicks item in it.
void SimulateChooseMenuItem(TMenuItem* item);
// Closes every open drop-down.
void SimulateCloseMenus();

// What the window manager's close button does.
void SimulateWindowClose(TForm* form);
