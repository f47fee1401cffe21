#include "app/Unit1.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "app/Grid.h"
#include "base/Lists.h"
#include "base/Streams.h"
#include "catalogue/ThumbCache.h"
#include "controls/ThumbPanelEx.h"
#include "widgets/Application.h"
#include "widgets/ComCtrls.h"
#include "widgets/Menus.h"

namespace {

// The work done between two passes of the message loop, so that the window
// answers at once while thousands of panels are set up.
constexpr auto TurnBudget = std::chrono::milliseconds(8);

}  // namespace

// A panel for every listed file stands at once, showing the file's name
// until its thumbnail is made. The workers make the thumbnails of the panels
// in view first, and the records are appended to cache.dat in the folder's
// order, whatever order they were made in. A file that cannot be
// thumbnailed gets no record and its panel goes; the panels after it close
// up at the end. Load is greyed out meanwhile: a load started in the build's
// pumps would close the stream that it writes to. A stopped build keeps the
// panels of the records written, and CacheStream open read/write.
bool TForm1::BuildGrid(int load, std::vector<TInfoList*>& damaged)
{
    CloseCacheStream(CacheStream);
    CacheStream = new TFileStream(CacheFileName, fmCreate);
    RetireAllRecords();
    std::vector<String> names;
    std::vector<TDateTime> times;
    for (int i = 0; i < FolderFiles->Count(); ++i) {
        names.push_back(FolderFiles->Strings(i));
        times.push_back(ListedTime(i));
    }
    TNewRecords records(FolderPath, std::move(names), std::move(times), [] { Application->WakeMainThread(); });
    const int count = static_cast<int>(records.Count());

    ProgressBar1 = new TProgressBar(this);
    ProgressBar1->SetMax(count);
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
    // The bar runs along the bottom of the visible client area, above the
    // panels.
    auto showProgress = [this, &records] {
        const int height = ProgressBar1->Height();
        ProgressBar1->SetBounds(0, VertScrollBar()->Position() + ClientHeight() - height, ClientWidth(), height);
        ProgressBar1->SetPosition(static_cast<int>(records.Appended()));
        ProgressBar1->BringToFront();
    };
    ProgressBar1->SetParent(this);
    showProgress();
    std::vector<TThumbPanelEx*> panels(records.Count(), nullptr);
    size_t nextInOrder = 0;
    bool closeUp = false;
    bool worked = false;
    // Sets up the panel of file i, unless it has one or will have none.
    auto placePanel = [&](size_t i) {
        if (panels[i] != nullptr || (records.IsMade(i) && records.Record(i) == nullptr)) return;
        TThumbPanelEx* panel = NewPanel(static_cast<int>(i));
        panels[i] = panel;
        if (records.IsMade(i)) {
            if (!DrawRecord(panel, records.Record(i), true)) damaged.push_back(records.Record(i));
        } else {
            panel->ShowPending(records.Name(i));
        }
        panel->SetParent(this);
        worked = true;
    };

    while (!records.Finished() && !AbortLoad) {
        const auto turnEnd = std::chrono::steady_clock::now() + TurnBudget;
        worked = false;
        for (const size_t i : records.TakeMade()) {
            worked = true;
            if (panels[i] == nullptr || records.Record(i) == nullptr) continue;
            if (!DrawRecord(panels[i], records.Record(i), true)) damaged.push_back(records.Record(i));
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
        for (; nextInOrder < records.Count() && std::chrono::steady_clock::now() < turnEnd; ++nextInOrder) {
            placePanel(nextInOrder);
            if (!Current(load)) return false;
        }

        const size_t appended = records.Appended();
        records.AppendMade();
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

        showProgress();
        if (worked)
            Application->ProcessMessages();
        else
            Application->HandleMessage();
        if (!Current(load)) return false;
    }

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
