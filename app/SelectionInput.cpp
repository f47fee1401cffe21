#include "app/Unit1.h"

#include <algorithm>

#include "app/Grid.h"
#include "app/GridKeys.h"
#include "base/Lists.h"
#include "catalogue/ThumbCache.h"
#include "controls/ThumbPanelEx.h"
#include "graphics/GraphicsObjects.h"

// A press selects, so that a drag carries what was pressed on; a plain press
// on a panel of a selection keeps the selection for a drag, and its click
// (a release without a drag) selects that panel alone.
void TForm1::PanelMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int, int)
{
    FPlainPress = -1;
    if (button != mbLeft || shift.Contains(ssDouble)) return;
    const int place = PlaceOf(sender);
    if (place < 0) return;
    ChangeSelection([&] {
        if (shift.Contains(ssCtrl))
            FSelection.ToggleClick(place);
        else if (shift.Contains(ssShift))
            FSelection.RangeClick(place);
        else if (FSelection.Selected(place) && FSelection.SelectedPlaces().size() > 1)
            FPlainPress = place;
        else
            FSelection.Click(place);
    });
}

void TForm1::PanelClick(TObject* sender)
{
    const int place = PlaceOf(sender);
    if (place < 0 || place != FPlainPress) return;
    FPlainPress = -1;
    ChangeSelection([&] { FSelection.Click(place); });
}

// The keys that move through the grid; before anything is current, the
// first of them selects the first panel. Return, Delete, Ctrl+C and Ctrl+A
// are the File menu's short cuts.
void TForm1::FormKeyDown(TObject*, WORD& key, TShiftState shift)
{
    if (key == VK_ESCAPE) {
        ChangeSelection([&] { FSelection.Clear(); });
        key = 0;
        return;
    }
    if (shift.Contains(ssCtrl) || shift.Contains(ssAlt)) return;
    const int pageRows = std::max(1, ClientHeight() / (ThumbSize + GridGap));
    const int target = KeyTarget(key, FSelection.Current(), PanelList->Count(), pageRows);
    if (target < 0) return;
    key = 0;
    ChangeSelection([&] {
        if (FSelection.Current() < 0)
            FSelection.MoveTo(0, false);
        else
            FSelection.MoveTo(target, shift.Contains(ssShift));
    });
}

void TForm1::SelectAll1Click(TObject*)
{
    ChangeSelection([&] { FSelection.SelectAll(); });
}

void TForm1::ChangeSelection(const std::function<void()>& change)
{
    FSelection.SetCount(PanelList->Count());
    std::vector<bool> before(static_cast<size_t>(FSelection.Count()));
    for (int i = 0; i < FSelection.Count(); ++i) before[i] = FSelection.Selected(i);
    const int current = FSelection.Current();
    change();
    for (int i = 0; i < FSelection.Count(); ++i)
        if (before[i] != FSelection.Selected(i) || i == current || i == FSelection.Current()) MarkPanel(i);
    if (FSelection.Current() >= 0 && FSelection.Current() != current) ScrollIntoView(FSelection.Current());
}

// Selected: the desktop's highlight behind the picture and its caption
// (the panel then paints its own background). Current: a dark frame.
void TForm1::MarkPanel(int place)
{
    auto* panel = static_cast<TThumbPanelEx*>(PanelList->Items(place));
    const bool selected = FSelection.Selected(place);
    panel->Repaint = selected;
    panel->SetColor(selected ? clHighlight : clWhite);
    panel->SetLabelColor(selected ? clHighlightText : clWindowText);
    panel->SetFrameColor(place == FSelection.Current() ? clWindowText : clBtnFace);
    panel->Invalidate();
}

void TForm1::ScrollIntoView(int place)
{
    const int top = PlaceTop(place) - GridGap;
    const int bottom = PlaceTop(place) + ThumbSize + GridGap;
    const int position = VertScrollBar()->Position();
    if (top < position)
        VertScrollBar()->SetPosition(top);
    else if (bottom > position + ClientHeight())
        VertScrollBar()->SetPosition(bottom - ClientHeight());
}

int TForm1::PlaceOf(TObject* panel) const { return PanelList->IndexOf(panel); }
