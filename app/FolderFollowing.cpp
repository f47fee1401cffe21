#include "app/Unit1.h"

#include <exception>
#include <unordered_set>

#include "app/Grid.h"
#include "app/LiveFolder.h"
#include "base/Exceptions.h"
#include "base/Lists.h"
#include "base/Streams.h"
#include "base/SysUtils.h"
#include "catalogue/LiveChanges.h"
#include "catalogue/ThumbCache.h"
#include "controls/ThumbPanelEx.h"
#include "widgets/Application.h"
#include "widgets/ExtCtrls.h"

// The folder shown is followed from the start of a load that completes
// until the window closes: what changes in it is applied as a load would
// apply it (stale records cut out, new files' records appended at the end
// with their panels), so that a later load finds nothing to do. Changes seen
// during the load wait for its end; the thumbnails of new files are made on
// the workers while the message loop runs.

void TForm1::FollowFolder(const String& folder)
{
    StopFollowing();
    delete StatusLine;
    StatusLine = nullptr;
    FLive = std::make_unique<TLiveFolder>(folder);
    FLive->Watch.OnChanges = [this](const TFolderChanges& changes) { FolderChanged(changes); };
    if (!FLive->Watch.Watching())
        ShowStatus("Checked every " + IntToStr(FolderCheckSeconds) + " seconds: " + FLive->Watch.Problem());
}

void TForm1::StopFollowing()
{
    if (FLive == nullptr) return;
    const bool making = FLive->Records != nullptr;
    FLive.reset();
    if (making) CloseCacheStream(CacheStream);
}

void TForm1::FolderChanged(const TFolderChanges& changes)
{
    if (FClosed || FLive == nullptr) return;
    if (changes.FolderGone) {
        FolderGone();
        return;
    }
    for (const String& name : changes.Names)
        if (FLive->PendingNames.insert(name).second) FLive->Pending.push_back(name);
    FLive->PendingWritten.insert(changes.Written.begin(), changes.Written.end());
    FLive->Fresh = true;
    FLive->WholeFolder = FLive->WholeFolder || changes.Overflowed;
    FollowChanges();
}

void TForm1::FolderGone()
{
    // Said once the load or the change whose pump this runs in has ended.
    if (FLoadDepth > 0) {
        FLive->Gone = true;
        return;
    }
    StopFollowing();
    ShowStatus("This folder is gone: deleted, moved or unmounted.");
}

// Counted as a load, so that what it does waits for the loads and changes
// whose pumps it runs in (and they for it): a close's release, the freeing
// of retired records, a change seen meanwhile.
void TForm1::FollowChanges()
{
    if (FClosed || FLive == nullptr) return;
    TLiveFolder* live = FLive.get();
    live->Due = true;
    if (FLoadDepth > 0) return;
    ++FLoadDepth;
    try {
        while (live->Due && !live->Gone && !FClosed && FLive.get() == live) {
            live->Due = false;
            if (live->Records != nullptr) AppendMadeRecords();
            if (FClosed || FLive.get() != live) break;
            ApplyFolderChanges();
        }
    } catch (...) {
        EndLoad();
        throw;
    }
    EndLoad();
    if (!FClosed && FLive.get() == live && live->Gone) FolderGone();
    if (FPixelRatioChanged) PixelRatioChanged();
}

// While new files are being made, the changes to other files are cut at
// once; every change is looked at again once the making ends, when the
// files that came are made in turn.
void TForm1::ApplyFolderChanges()
{
    TLiveFolder& live = *FLive;
    if (live.Records != nullptr) {
        if (!live.Fresh) return;
        live.Fresh = false;
        std::vector<String> others;
        for (const String& name : live.Pending)
            if (live.Making.count(name) == 0) others.push_back(name);
        if (!live.WholeFolder && !others.empty()) {
            TCatalogueChanges changes = ChangesAmong(others, live.PendingWritten);
            changes.Names.clear();
            CutChanged(changes);
        }
        return;
    }
    if (live.Pending.empty() && !live.WholeFolder) return;
    TCatalogueChanges changes;
    if (live.WholeFolder) {
        if (!ChangesInFolder(changes)) {
            live.Gone = true;
            return;
        }
    } else {
        changes = ChangesAmong(live.Pending, live.PendingWritten);
    }
    live.Pending.clear();
    live.PendingNames.clear();
    live.PendingWritten.clear();
    live.WholeFolder = false;
    CutChanged(changes);
    if (!changes.Names.empty()) MakeNewFiles(changes);
}

// The stale records go with their panels, and so does any panel of a new
// file (one whose record was cut as damaged): its panel comes again at the
// end once its record is made.
void TForm1::CutChanged(const TCatalogueChanges& changes)
{
    std::unordered_set<String> names(changes.Names.begin(), changes.Names.end());
    for (const TInfoList* record : changes.Stale) names.insert(record->FileName);
    // The window answers while a large catalogue is copied; what happens
    // meanwhile waits, as for a load.
    RemoveCacheRecords(changes.Stale, [] { Application->HandleMessage(); });
    std::vector<int> places;
    for (int place = 0; place < PanelList->Count(); ++place)
        if (names.count(static_cast<TThumbPanelEx*>(PanelList->Items(place))->ImageFileName()) != 0)
            places.push_back(place);
    RemovePlaces(places);
    ReopenForMaking();
}

void TForm1::MakeNewFiles(TCatalogueChanges& changes)
{
    TLiveFolder& live = *FLive;
    CloseCacheStream(CacheStream);
    live.Making.insert(changes.Names.begin(), changes.Names.end());
    live.Made = std::make_unique<TMainThreadSignal>([this] { FollowChanges(); });
    live.Files = std::make_unique<TDescribedFiles>(FolderPath, std::move(changes.Names), std::move(changes.Times));
    live.Records = std::make_unique<TNewRecords>(*live.Files, [signal = live.Made.get()] { signal->Raise(); });
    ReopenForMaking();
}

// The records made so far are appended in order, then each gets its panel
// at the grid's end (drawing one runs the message loop).
void TForm1::AppendMadeRecords()
{
    TLiveFolder* live = FLive.get();
    TNewRecords& records = *live->Records;
    records.TakeMade();
    const size_t appended = records.Appended();
    std::exception_ptr failure;
    try {
        records.AppendMade();
    } catch (const Exception&) {
        failure = std::current_exception();
    }
    std::vector<TInfoList*> made;
    for (size_t i = appended; i < records.Appended(); ++i)
        if (records.Record(i) != nullptr) made.push_back(records.Record(i));
    if (failure || records.Finished()) EndMaking();
    KeepScreenThumbnails(made);
    for (TInfoList* record : made) {
        AddPanel(record);
        if (FClosed || FLive.get() != live) return;
    }
    if (failure) std::rethrow_exception(failure);
}

void TForm1::EndMaking()
{
    FLive->Records.reset();
    FLive->Made.reset();
    FLive->Files.reset();
    FLive->Making.clear();
    CloseCacheStream(CacheStream);
}

// The making of new files appends to cache.dat, which a removal closes.
void TForm1::ReopenForMaking()
{
    if (FLive == nullptr || FLive->Records == nullptr || CacheStream != nullptr) return;
    CacheStream = new TFileStream(CacheFileName, fmOpenReadWrite | fmShareCompat);
    CacheStream->Seek(0, soEnd);
}

void TForm1::AddPanel(TInfoList* record)
{
    const int place = PanelList->Count();
    TThumbPanelEx* panel = NewPanel(place);
    ShowRecord(panel, record, true);
    PanelList->Add(panel);
    panel->SetParent(this);
}

void TForm1::ShowStatus(const String& text)
{
    if (StatusLine == nullptr) {
        StatusLine = new TPanel(this);
        StatusLine->SetBevelOuter(bvNone);
        StatusLine->SetHeight(20);
        StatusLine->SetAlign(alBottom);
        StatusLine->SetParent(this);
    }
    StatusLine->SetCaption(text);
}
