#include "app/Unit1.h"

#include <algorithm>
#include <cmath>

#include "app/CatalogueLocation.h"
#include "app/Grid.h"
#include "base/Exceptions.h"
#include "base/Lists.h"
#include "base/SysUtils.h"
#include "catalogue/ScreenCatalogue.h"
#include "catalogue/ThumbCache.h"
#include "catalogue/ThumbnailPipeline.h"
#include "controls/ThumbPanelEx.h"
#include "widgets/Application.h"

// On a screen of more pixels than points, each panel draws its picture from
// a thumbnail made for that screen's pixels (ThumbSize times the ratio),
// kept in a catalogue of its own beside cache.dat's records: the grid's
// layout, and cache.dat, are those of any screen. A new file's two
// thumbnails come from one decoding; a record that has none for the screen
// yet shows its own until that is made. The screen catalogue is a copy of
// what can be made again: when it cannot be written, the window goes on
// without it.

namespace {

TInfoList* Record(int index) { return static_cast<TInfoList*>(ThumbList->Items(index)); }

}  // namespace

void TForm1::OpenScreenCatalogue(const String& folder)
{
    DropScreenCatalogue();
    const double ratio = PixelRatio();
    if (ratio <= 1) return;
    const int size = static_cast<int>(std::lround(ThumbSize * ratio));
    const String fileName = ScreenCatalogueFileName(folder, size);
    if (fileName.empty()) return;
    try {
        FScreenCatalogue = std::make_unique<TScreenCatalogue>(fileName);
    } catch (const Exception&) {
        // Held by another window, or not a file that can be kept: the panels
        // show the catalogue's own thumbnails.
        return;
    }
    ScreenThumbSize = size;
}

TJPEGImage* TForm1::ForScreen(TInfoList* record) const
{
    if (record->ScreenJpeg != nullptr) return record->ScreenJpeg;
    return FScreenCatalogue ? FScreenCatalogue->Find(*record) : nullptr;
}

bool TForm1::ShowRecord(TThumbPanelEx* panel, TInfoList* record, bool justMade)
{
    TJPEGImage* forScreen = ForScreen(record);
    const TDrawnRecord drawn = DrawRecord(panel, record, justMade, forScreen);
    if (!drawn.ForScreenWhole && forScreen != record->ScreenJpeg) FDamagedForScreen.push_back(forScreen);
    return drawn.Whole;
}

void TForm1::KeepScreenThumbnails(const std::vector<TInfoList*>& records)
{
    for (TInfoList* record : records) {
        if (record->ScreenJpeg == nullptr) continue;
        try {
            if (FScreenCatalogue) FScreenCatalogue->Take(*record);
        } catch (const Exception&) {
            DropScreenCatalogue();
        }
        delete record->ScreenJpeg;
        record->ScreenJpeg = nullptr;
    }
}

void TForm1::SyncScreenCatalogue()
{
    if (!FScreenCatalogue) return;
    const std::vector<TJPEGImage*> damaged = std::move(FDamagedForScreen);
    FDamagedForScreen.clear();
    try {
        FScreenCatalogue->KeepFor(*ThumbList, damaged);
    } catch (const Exception&) {
        DropScreenCatalogue();
    }
}

void TForm1::ForScreenDamaged(TObject* panel)
{
    TInfoList* record = RecordOfPlace(PlaceOf(panel));
    if (!FScreenCatalogue || record == nullptr) return;
    if (TJPEGImage* damaged = FScreenCatalogue->Find(*record)) FDamagedForScreen.push_back(damaged);
}

TInfoList* TForm1::RecordOfPlace(int place) const
{
    if (place < 0 || place >= PanelList->Count() || place >= ThumbList->Count()) return nullptr;
    TInfoList* record = Record(place);
    const auto* panel = static_cast<const TThumbPanelEx*>(PanelList->Items(place));
    return panel->ImageFileName() == record->FileName ? record : nullptr;
}

void TForm1::DropScreenCatalogue()
{
    FScreenCatalogue.reset();
    FDamagedForScreen.clear();
    ScreenThumbSize = 0;
}

bool TForm1::MakeScreenThumbnails(int load)
{
    if (!FScreenCatalogue) return true;
    std::vector<int> places;
    std::vector<String> paths;
    const String prefix = IncludeTrailingPathDelimiter(FolderPath);
    for (int i = 0; i < ThumbList->Count(); ++i) {
        if (FScreenCatalogue->Find(*Record(i)) != nullptr) continue;
        places.push_back(i);
        paths.push_back(prefix + Record(i)->FileName);
    }
    if (places.empty()) return true;
    TThumbnailPipeline pipeline(std::move(paths), ThumbSize, ScreenThumbSize, [] { Application->WakeMainThread(); });
    for (size_t taken = 0; taken < places.size();) {
        const int top = VertScrollBar()->Position();
        const auto inView = [&](int place) {
            return std::lower_bound(places.begin(), places.end(), place) - places.begin();
        };
        pipeline.Prefer(inView(RowAt(top) * GridColumns), inView((RowAt(top + ClientHeight()) + 1) * GridColumns));
        bool worked = false;
        while (const std::optional<size_t> index = pipeline.Made()) {
            ++taken;
            worked = true;
            TThumbnail thumbnail;
            try {
                thumbnail = pipeline.Take(*index);
            } catch (const Exception&) {
                // Its panel keeps the catalogue's thumbnail.
                continue;
            }
            TInfoList* record = Record(places[*index]);
            record->ScreenJpeg = JpegOfBytes(thumbnail.ScreenJpeg).release();
            KeepScreenThumbnails({record});
            if (!FScreenCatalogue) return true;
            if (RecordOfPlace(places[*index]) == record)
                ShowRecord(static_cast<TThumbPanelEx*>(PanelList->Items(places[*index])), record, false);
            if (AbortLoad || !Current(load)) return false;
        }
        if (worked)
            Application->ProcessMessages();
        else
            Application->HandleMessage();
        if (AbortLoad || !Current(load)) return false;
    }
    return true;
}

void TForm1::PixelRatioChanged()
{
    if (FClosed) return;
    if (FLoadDepth > 0) {
        FPixelRatioChanged = true;
        return;
    }
    FPixelRatioChanged = false;
    AbortLoad = false;
    OpenScreenCatalogue(ShownFolder());
    ++FLoadDepth;
    const int load = FLoadsStarted;
    try {
        const double ratio = PixelRatio();
        for (int place = 0; place < PanelList->Count() && Current(load); ++place) {
            auto* panel = static_cast<TThumbPanelEx*>(PanelList->Items(place));
            panel->PixelRatio = ratio;
            if (TInfoList* record = RecordOfPlace(place)) ShowRecord(panel, record, false);
        }
        if (Current(load)) MakeScreenThumbnails(load);
        SyncScreenCatalogue();
    } catch (...) {
        EndLoad();
        throw;
    }
    EndLoad();
}
