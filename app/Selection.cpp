/*
 * Keeps one selected flag per grid place, plus the current place and the anchor, with -1 meaning
 * none. Click, ToggleClick and RangeClick ignore places outside the grid, while MoveTo clamps its
 * place first. SetCount and Remove pull the current place and the anchor back inside the grid.
 */
#include "app/Selection.h"

#include <algorithm>

void TGridSelection::SetCount(int count)
{
    FSelected.resize(static_cast<size_t>(std::max(count, 0)), false);
    // On a shrink the current place falls back to the last place; a count of 0 gives -1.
    if (FCurrent >= count) FCurrent = count - 1;
    if (FAnchor >= count) FAnchor = count - 1;
}

bool TGridSelection::Selected(int place) const { return place >= 0 && place < Count() && FSelected[place]; }

std::vector<int> TGridSelection::SelectedPlaces() const
{
    std::vector<int> places;
    for (int i = 0; i < Count(); ++i)
        if (FSelected[i]) places.push_back(i);
    return places;
}

void TGridSelection::Click(int place)
{
    if (place < 0 || place >= Count()) return;
    std::fill(FSelected.begin(), FSelected.end(), false);
    FSelected[place] = true;
    FCurrent = FAnchor = place;
}

void TGridSelection::ToggleClick(int place)
{
    if (place < 0 || place >= Count()) return;
    FSelected[place] = !FSelected[place];
    FCurrent = FAnchor = place;
}

void TGridSelection::RangeClick(int place)
{
    if (place < 0 || place >= Count()) return;
    // With no anchor yet, the range is the clicked place alone.
    SelectRange(FAnchor >= 0 ? FAnchor : place, place);
    FCurrent = place;
}

void TGridSelection::MoveTo(int place, bool extend)
{
    if (Count() == 0) return;
    // For example, with 10 places a target of 12 becomes 9 and -3 becomes 0.
    place = std::clamp(place, 0, Count() - 1);
    if (extend)
        RangeClick(place);
    else
        Click(place);
}

void TGridSelection::SelectAll() { std::fill(FSelected.begin(), FSelected.end(), true); }

void TGridSelection::Clear() { std::fill(FSelected.begin(), FSelected.end(), false); }

void TGridSelection::Reset()
{
    FSelected.clear();
    FCurrent = FAnchor = -1;
}

void TGridSelection::SelectRange(int from, int to)
{
    std::fill(FSelected.begin(), FSelected.end(), false);
    const auto first = FSelected.begin() + std::min(from, to);
    // The other flags are cleared first, so from 7 to 3 leaves exactly places 3 to 7 selected.
    std::fill(first, FSelected.begin() + std::max(from, to) + 1, true);
}

void TGridSelection::Remove(const std::vector<int>& places)
{
    std::vector<bool> gone(FSelected.size(), false);
    for (const int place : places)
        if (place >= 0 && place < Count()) gone[place] = true;
    // A place's new number: the places before it that stay.
    auto after = [&](int place) {
        // With places 1 and 3 gone, place 4 becomes 2. A gone place 3 also gets 2, which is the
        // place that follows it.
        return place < 0 ? place : static_cast<int>(std::count(gone.begin(), gone.begin() + place, false));
    };
    const int current = after(FCurrent);
    const int anchor = after(FAnchor);
    std::vector<bool> kept;
    for (size_t i = 0; i < FSelected.size(); ++i)
        if (!gone[i]) kept.push_back(FSelected[i]);
    FSelected = std::move(kept);
    const int count = Count();
    // A gone last place leaves the new last place current.
    FCurrent = count == 0 ? -1 : std::min(current, count - 1);
    FAnchor = count == 0 ? -1 : std::min(anchor, count - 1);
}
