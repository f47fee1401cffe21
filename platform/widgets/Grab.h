#pragma once

class TBitmap;
class TControl;

// Renders the control's area of its window as it appears on screen (with what
// shows through it and what covers it) into bitmap as a pf32bit picture of
// the control's size; a form gives its window with the menu bar. For tests
// that check pixels.
void GrabControl(TControl* control, TBitmap* bitmap);
