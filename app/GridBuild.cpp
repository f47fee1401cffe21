#include "app/Unit1.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "app/Grid.h"
#include "base/Lists.h"
#include "base/Streams.h"
#include "catalogue/FolderScan.h"
#include "catalogue/ThumbCache.h"
#include "controls/ThumbPanelEx.h"
#include "widgets/Application.h"
#include "widgets/ComCtrls.h"
#include "widgets/Menus.h"

// The build begins once the folder's names are read and sorted; its files
// are described in the background (TFolderListing), and FolderFiles holds
// them once they all are, at the latest when the build ends, however it
// ends. The grid's places are there at once for every listed file: the
// panels in view show their file's name until its thumbnail is made, and a
// panel out of view comes when its thumbnail does, drawn before it is
// placed on the window, so that it is painted once. The workers make the
// thumbnails in view first, and the records are appended to cache.dat in
// the folder's order, whatever order they were made in. A file that cannot
// be thumbnailed gets no record and its panel goes; the panels after it
// close up at the end. Load is greyed out meanwhile: a load started in the
// build's pumps would close the stream that it writes to. A stopped build
// keeps the panels of the records written, and CacheStream open read/write.
bool TForm1::BuildGrid(int load, const String& folder, std::vector<TInfoList*>& damaged)
{
    TFolderListing listing(folder, [] { Application->WakeMainThread(); });
    // A small folder is described at once.
    if (listing.Ready()) listing.Complete();
    bool complete = false;
    try {
        // The load's first pump, as after any of its steps.
        Application->ProcessMessages();
        if (Current(load)) complete = BuildFromListing(load, listing, damaged);
    } catch (...) {
        listing.Complete();
        throw;
    }
    listing.Complete();
    return complete;
}

bool TForm1::BuildFromListing(int load, TFolderListing& listing, std::vector<TInfoList*>& damaged)
{
    const std::unique_ptr<TNewRecords> made = StartCatalogueAnew(listing, [] { Application->WakeMainThread(); });
    TNewRecords& records = *made;
    const int count = static_cast<int>(records.Count());

    // The bar runs along the bottom of the window, below the grid.
    ProgressBar1 = new TProgressBar(this);
    ProgressBar1->SetMax(count);
    ProgressBar1->SetAlign(alBottom);
    ProgressBar1->SetParent(this);
    Load1->SetEnabled(false);
    struct TBuildEnd {
        TForm1* Form;
        ~TBuildEnd()
        {
            delete Form->ProgressBar1;
            Form->ProgressBar1 = nullptr;
            Form->Load1->SetEnabled(true);
            Form->VertScrollBar()->SetRange(0);
        }
    } buildEnd{this};

    PanelList->Clear();
    // The grid's whole extent, so that any place can be scrolled to now.
    VertScrollBar()->SetRange(count > 0 ? PlaceTop(count - 1) + ThumbSize : 0);
    std::vector<TThumbPanelEx*> panels(records.Count(), nullptr);
    std::vector<size_t> damagedFiles;
    bool closeUp = false;
    bool worked = false;
    // Sets up the panel of file i, unless it has one or will have none.
    auto placePanel = [&](size_t i) {
        if (panels[i] != nullptr || (records.IsMade(i) && records.Record(i) == nullptr)) return;
        TThumbPanelEx* panel = NewPanel(static_cast<int>(i));
        panels[i] = panel;
        if (records.IsMade(i)) {
            if (!ShowRecord(panel, records.Record(i), true)) damagedFiles.push_back(i);
        } else {
            panel->ShowPending(records.Name(i));
        }
        panel->SetParent(this);
        worked = true;
    };

    while (!records.Finished() && !AbortLoad) {
        worked = false;
        // FolderFiles as soon as the whole folder is described.
        if (listing.Ready()) listing.Complete();
        for (const size_t i : records.TakeMade()) {
            worked = true;
            if (records.Record(i) == nullptr) continue;
            if (panels[i] == nullptr)
                placePanel(i);
            else if (!ShowRecord(panels[i], records.Record(i), true))
                damagedFiles.push_back(i);
            if (!Current(load)) return false;
        }

        const int top = VertScrollBar()->Position();
        const size_t first = std::min<int>(count, RowAt(top) * GridColumns);
        const size_t last = std::min<int>(count, (RowAt(top + ClientHeight()) + 1) * GridColumns);
        records.Prefer(first, last);
        for (size_t i = first; i < last; ++i) {
            placePanel(i);
            if (!Current(load)) return false;
        }

        const size_t appended = records.Appended();
        records.AppendMade();
        std::vector<TInfoList*> made;
        for (size_t i = appended; i < records.Appended(); ++i)
            if (records.Record(i) != nullptr) made.push_back(records.Record(i));
        KeepScreenThumbnails(made);
        for (size_t i = appended; i < records.Appended(); ++i) {
            worked = true;
            if (records.Record(i) == nullptr) {
                delete panels[i];
                panels[i] = nullptr;
                closeUp = true;
                continue;
            }
            placePanel(i);
            if (!Current(load)) return false;
            PanelList->Add(panels[i]);
        }

        ProgressBar1->SetPosition(static_cast<int>(records.Appended()));
        if (worked)
            Application->ProcessMessages();
        else
            Application->HandleMessage();
        if (!Current(load)) return false;
    }

    // Those written; the others go with the build.
    for (const size_t i : damagedFiles)
        if (i < records.Appended()) damaged.push_back(records.Record(i));
    const bool stopped = !records.Finished();
    DisableAlign();
    // The files not written when the build stopped.
    for (size_t i = panels.size(); i-- > records.Appended();) delete panels[i];
    if (closeUp)
        for (int k = 0; k < PanelList->Count(); ++k)
            static_cast<TThumbPanelEx*>(PanelList->Items(k))
                ->SetBounds(PlaceLeft(k), PlaceTop(k), ThumbSize, ThumbSize);
    EnableAlign();
    if (stopped) return false;
    CloseCacheStream(CacheStream);
    return true;
}
