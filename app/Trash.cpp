#include "app/Unit1.h"

#include <algorithm>
#include <unordered_map>

#include "app/Grid.h"
#include "base/Exceptions.h"
#include "base/Lists.h"
#include "base/SysUtils.h"
#include "catalogue/ThumbCache.h"
#include "controls/ThumbPanelEx.h"
#include "widgets/Desktop.h"
#include "widgets/Dialogs.h"

// Asks once, then moves each file to the desktop's trash. The files moved
// leave the grid and cache.dat as files that left the folder leave them at
// the next load; a file that could not be moved is named in the error, and
// it keeps its panel and its record.
void TForm1::MoveToTrash1Click(TObject*)
{
    if (FLoadDepth > 0) throw Exception("Images can be moved to the trash once the load has ended");
    const std::vector<int> places = ChosenPlaces();
    if (places.empty()) return;
    const String what = places.size() == 1 ? static_cast<TThumbPanelEx*>(PanelList->Items(places[0]))->ImageFileName()
                                           : IntToStr(static_cast<int>(places.size())) + " images";
    const bool confirmed = ConfirmDlg("Move " + what + " to the trash?");
    // The box pumped messages: the window may have closed, or a load begun.
    if (!confirmed || FClosed || FLoadDepth > 0) return;
    std::vector<int> moved;
    String errors;
    for (const int place : places) {
        try {
            MoveToTrash(PathOfPlace(place));
            moved.push_back(place);
        } catch (const Exception& e) {
            errors += (errors.empty() ? "" : "\n") + e.Message();
        }
    }
    try {
        RemovePlaces(moved);
    } catch (const Exception& e) {
        errors += (errors.empty() ? "" : "\n") + e.Message();
    }
    if (!errors.empty()) throw Exception(errors);
}

void TForm1::RemovePlaces(const std::vector<int>& places)
{
    if (places.empty()) return;
    std::unordered_map<String, TInfoList*> records;
    for (int i = 0; i < ThumbList->Count(); ++i) {
        auto* record = static_cast<TInfoList*>(ThumbList->Items(i));
        records.emplace(record->FileName, record);
    }
    // The first place in view, and how many of those before it go: the view
    // moves up by as many places, so that it shows the same panels.
    const int position = VertScrollBar()->Position();
    const int firstInView = std::min(RowAt(position) * GridColumns, PanelList->Count());
    const int goneBefore =
        static_cast<int>(std::count_if(places.begin(), places.end(), [&](int place) { return place < firstInView; }));
    std::vector<TInfoList*> gone;
    DisableAlign();
    // From the back, so that the places before still hold.
    for (auto it = places.rbegin(); it != places.rend(); ++it) {
        auto* panel = static_cast<TThumbPanelEx*>(PanelList->Items(*it));
        const auto record = records.find(panel->ImageFileName());
        if (record != records.end()) gone.push_back(record->second);
        PanelList->Delete(*it);
        delete panel;
    }
    FSelection.Remove(places);
    const int first = *std::min_element(places.begin(), places.end());
    // A panel keeps its marks as it moves; only the one that takes a gone
    // current panel's place takes its mark.
    for (int k = first; k < PanelList->Count(); ++k)
        static_cast<TThumbPanelEx*>(PanelList->Items(k))->SetBounds(PlaceLeft(k), PlaceTop(k), ThumbSize, ThumbSize);
    if (FSelection.Current() >= 0) MarkPanel(FSelection.Current());
    EnableAlign();
    if (goneBefore > 0)
        VertScrollBar()->SetPosition(position - (PlaceTop(firstInView) - PlaceTop(firstInView - goneBefore)));
    RemoveCacheRecords(gone);
    SyncScreenCatalogue();
    ReopenForMaking();
    // A load that is running may still draw a retired record: it frees them
    // as it ends.
    if (FLoadDepth == 0) FreeRetiredRecords();
}
