/*
 * Turns the grid's chosen places into full paths and hands them to the desktop: opened one by one,
 * copied to the clipboard, or dragged out. The chosen places are the selected ones, else the
 * current place alone. A drag carries the whole selection only when the dragged panel is part of
 * it.
 */
#include "app/Unit1.h"

#include "base/Lists.h"
#include "base/SysUtils.h"
#include "catalogue/ThumbCache.h"
#include "controls/ThumbPanelEx.h"
#include "widgets/Clipboard.h"
#include "widgets/Desktop.h"

// As a double-click opens one image.
void TForm1::Open1Click(TObject*)
{
    for (const String& path : PathsOf(ChosenPlaces())) OpenDocument(path);
}

void TForm1::Copy1Click(TObject*)
{
    const std::vector<String> paths = PathsOf(ChosenPlaces());
    if (!paths.empty()) CopyFilesToClipboard(paths);
}

std::vector<String> TForm1::DesktopDragFiles(TControl* source)
{
    const int place = PlaceOf(source->Owner());
    if (place < 0) return {};
    // The selection is sized to the panel count before it is asked about any place.
    FSelection.SetCount(PanelList->Count());
    if (!FSelection.Selected(place)) return {PathOfPlace(place)};
    return PathsOf(FSelection.SelectedPlaces());
}

std::vector<int> TForm1::ChosenPlaces()
{
    FSelection.SetCount(PanelList->Count());
    std::vector<int> places = FSelection.SelectedPlaces();
    if (places.empty() && FSelection.Current() >= 0) places.push_back(FSelection.Current());
    return places;
}

String TForm1::PathOfPlace(int place) const
{
    // A place's path is the shown folder joined with its panel's file name.
    return IncludeTrailingPathDelimiter(FolderPath) +
           static_cast<TThumbPanelEx*>(PanelList->Items(place))->ImageFileName();
}

std::vector<String> TForm1::PathsOf(const std::vector<int>& places) const
{
    std::vector<String> paths;
    for (const int place : places) paths.push_back(PathOfPlace(place));
    return paths;
}
