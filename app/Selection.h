#pragma once

#include <vector>

// Which places of the grid are selected, and which one is current (it
// carries the focus mark), as a list of files keeps them: a click selects
// one place, Ctrl+click adds or removes one, Shift+click selects the range
// from the anchor (the place last clicked or moved to without Shift), and
// a move with Shift extends the range from the anchor to where it goes.
class TGridSelection {
public:
    // The grid's number of places; those past it are forgotten.
    int Count() const { return static_cast<int>(FSelected.size()); }
    void SetCount(int count);

    // -1 while there is none.
    int Current() const { return FCurrent; }
    bool Selected(int place) const;
    // Ascending.
    std::vector<int> SelectedPlaces() const;

    void Click(int place);
    void ToggleClick(int place);
    void RangeClick(int place);
    // Makes place current, clamped to the grid: alone selected, or with
    // extend the range from the anchor.
    void MoveTo(int place, bool extend);
    void SelectAll();
    // Nothing selected; the current place stays.
    void Clear();
    // Forgets that nothing was ever current, as for a new grid.
    void Reset();
    // The places are gone from the grid, those after them close up; the
    // current place and the anchor follow their place, or the place that
    // takes their place.
    void Remove(const std::vector<int>& places);

private:
    void SelectRange(int from, int to);

    std::vector<bool> FSelected;
    int FCurrent = -1;
    int FAnchor = -1;
};
