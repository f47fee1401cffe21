#pragma once

// Mouse pointer shapes, by the class library's numbers.
enum TCursor : int { crDefault = 0, crDrag = -12, crNoDrop = -13 };

// The pointer shown over the whole application; crDefault lets each window
// show its own again.
void SetScreenCursor(TCursor cursor);
TCursor ScreenCursor();
