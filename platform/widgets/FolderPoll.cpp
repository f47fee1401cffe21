/*
 * Lists a folder off the main thread and turns one listing after another into change reports.
 * TLooks owns a repeating QTimer whose ticks start LookAt through std::async, unless a look is
 * still running. The worker leaves its listing in FResult and raises FLookDone. Compare then
 * collects the future and sets the listing against FReported and FLast. The first listing only
 * sets the baseline. A listing that fails stops the timer and reports the folder gone.
 */
#include "widgets/FolderPoll.h"

#include <QTimer>
#include <future>
#include <optional>
#include <unordered_map>

#include "base/FileSystem.h"
#include "widgets/Application.h"
#include "widgets/MainThreadSignal.h"

namespace {

// Two looks find an entry the same only when its size, write time and attributes all match.
struct TEntryState {
    int64_t Size = 0;
    uint64_t Time = 0;
    int Attr = 0;
    bool operator==(const TEntryState& other) const
    {
        return Size == other.Size && Time == other.Time && Attr == other.Attr;
    }
};

using TLook = std::unordered_map<String, TEntryState>;

// Every entry of the folder with its state; none when the folder cannot be
// opened.
std::optional<TLook> LookAt(const String& folder)
{
    std::vector<TSearchRec> entries;
    // The predicate accepts every name, so the listing holds every entry FindFiles returns.
    if (!FindFiles(
            folder, [](const String&) { return true; }, entries))
        return std::nullopt;
    TLook look;
    look.reserve(entries.size());
    for (TSearchRec& entry : entries)
        look.emplace(std::move(entry.Name), TEntryState{entry.Size, entry.LastWriteTime.Value, entry.Attr});
    return look;
}

}  // namespace

// The timer starts a look on a worker; the worker's signal brings it back
// to the main thread, where it is compared with what was reported so far.
class TFolderPoll::TLooks {
public:
    TLooks(TFolderPoll* owner, const String& folder, int interval)
        : FOwner(owner), FFolder(folder), FLookDone([this] { Compare(); })
    {
        Application->Initialize();
        FTimer.setInterval(interval);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { StartLook(); });
        FTimer.start();
        // The first look starts at once rather than after one interval, so the baseline comes
        // early.
        StartLook();
    }

    // Stopping the timer first keeps a new look from starting. The wait keeps a running worker
    // from writing FResult or raising FLookDone after this object is gone.
    ~TLooks()
    {
        FTimer.stop();
        if (FWorker.valid()) FWorker.wait();
    }

private:
    void StartLook()
    {
        if (FWorker.valid()) return;  // the last look is still under way
        FWorker = std::async(std::launch::async, [this] {
            FResult = LookAt(FFolder);
            FLookDone.Raise();
        });
    }

    void Compare()
    {
        // With no look under way there is no result to collect.
        if (!FWorker.valid()) return;
        // get waits for the worker to finish, so its write of FResult is complete before it is
        // read below.
        FWorker.get();
        std::optional<TLook> look = std::move(FResult);
        if (!look) {
            FTimer.stop();
            TFolderChanges changes;
            changes.FolderGone = true;
            Report(changes);
            return;
        }
        // The first look is taken as what is already known: nothing is reported for it.
        if (!FStarted) {
            FStarted = true;
            FReported = *look;
            FLast = std::move(*look);
            return;
        }
        TFolderChanges changes;
        // An entry missing from this look is reported at once and dropped from FReported.
        for (auto it = FReported.begin(); it != FReported.end();) {
            if (look->count(it->first) != 0) {
                ++it;
                continue;
            }
            changes.Names.push_back(it->first);
            it = FReported.erase(it);
        }
        // An entry is reported only when this look and the last agree on it. For example, a.log
        // that first shows with size 10 is held back. It is reported on the next look if that also
        // finds size 10. If that look finds size 20 instead, it waits one more look.
        for (const auto& [name, state] : *look) {
            const auto reported = FReported.find(name);
            if (reported != FReported.end() && reported->second == state) continue;
            const auto last = FLast.find(name);
            if (last == FLast.end() || !(last->second == state)) continue;  // not settled yet
            changes.Names.push_back(name);
            FReported[name] = state;
        }
        FLast = std::move(*look);
        if (!changes.Names.empty()) Report(changes);
    }

    void Report(const TFolderChanges& changes)
    {
        if (FOwner->OnChanges) FOwner->OnChanges(changes);
    }

    TFolderPoll* FOwner;
    const String FFolder;
    QTimer FTimer;
    bool FStarted = false;
    TLook FReported;  // the state each entry was last reported in
    TLook FLast;      // the last look
    std::optional<TLook> FResult;
    std::future<void> FWorker;
    TMainThreadSignal FLookDone;
};

TFolderPoll::TFolderPoll(const String& folder, int interval) : FLooks(std::make_unique<TLooks>(this, folder, interval))
{
}

TFolderPoll::~TFolderPoll() = default;
