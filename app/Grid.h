#pragma once

class TJPEGImage;
class TThumbPanelEx;
struct TInfoList;

// The grid: three columns of ThumbSize-pixel panels, 8 pixels apart and
// from the window's top-left corner; place 0 is the top left one.
constexpr int GridColumns = 3;
constexpr int GridGap = 8;
int PlaceLeft(int place);
int PlaceTop(int place);
// The row of the places that a vertical position in the grid lies in or
// just above.
int RowAt(int y);

// Which thumbnails DrawRecord found whole. A damaged one cannot be decoded
// (the panel keeps its caption and a blank picture), or a stored one was
// cut short (the panel shows the part that is there).
struct TDrawnRecord {
    bool Whole = true;
    bool ForScreenWhole = true;
};

// Shows a record's thumbnail: one this load has just made, or one stored
// in cache.dat. Given the record's thumbnail for the screen, that is shown
// instead as the panel first paints, unless it is cut short; damage found
// then is the panel's to report (OnForScreenDamaged). The record's own is
// looked at only when it is shown.
TDrawnRecord DrawRecord(TThumbPanelEx* panel, TInfoList* record, bool justMade, TJPEGImage* forScreen);
