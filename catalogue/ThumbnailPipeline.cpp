/*
 * Makes thumbnails of a list of files on worker threads, each with its own TThumbnailMaker, and
 * hands them to the caller through one TQueue under one mutex. A job goes from Waiting to Making,
 * Made and Taken. Made reports the oldest made job not yet taken, Take moves its result out, and
 * Next waits for the first file in list order. A worker only marks a file whose format must be
 * made on the main thread, and Take makes it with the extra maker.
 */
#include "catalogue/ThumbnailPipeline.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

int ThumbnailWorkers = 0;

namespace {

// Each worker may run this many files ahead of the caller: enough to keep it
// busy while the caller writes, few enough to bound the memory held.
constexpr size_t FilesAheadPerWorker = 2;

int WorkerCount(size_t files)
{
    // hardware_concurrency may report 0, so the count is raised to at least 1 and held to the
    // number of files: 8 cores and 3 files give 3 workers.
    size_t count = ThumbnailWorkers > 0 ? size_t(ThumbnailWorkers) : std::thread::hardware_concurrency();
    return static_cast<int>(std::max<size_t>(1, std::min(count, files)));
}

enum class TJobState { Waiting, Making, Made, Taken };

struct TJob {
    TJobState State = TJobState::Waiting;
    bool OnMainThread = false;
    TThumbnail Thumbnail;
    std::exception_ptr Error;
};

}  // namespace

// The list, the jobs, and which file a worker takes next.
struct TThumbnailPipeline::TQueue {
    std::vector<String> FileNames;
    std::vector<TJob> Jobs;
    std::function<void()> OnMade;
    size_t Window = 0;
    // States never go back to Waiting, so this index only moves forward.
    size_t FirstWaiting = 0;   // in list order
    size_t FirstNotTaken = 0;  // in list order
    size_t PreferFirst = 0;
    size_t PreferLast = 0;
    std::deque<size_t> MadeOrder;  // made, not taken
    bool Stopping = false;
    std::mutex Lock;
    std::condition_variable WorkReady;  // a file may be begun, or stop
    std::condition_variable JobDone;

    // The file a worker begins next, or none for now. Under the lock.
    std::optional<size_t> NextToMake()
    {
        // The preferred range ignores Window, so those files begin however far they lie past the
        // files not yet taken.
        for (size_t i = PreferFirst; i < PreferLast; ++i)
            if (Jobs[i].State == TJobState::Waiting) return i;
        while (FirstWaiting < Jobs.size() && Jobs[FirstWaiting].State != TJobState::Waiting) ++FirstWaiting;
        // With 4 workers Window is 8; when FirstNotTaken is 10, files 10 to 17 may begin.
        if (FirstWaiting < Jobs.size() && FirstWaiting < FirstNotTaken + Window) return FirstWaiting;
        return std::nullopt;
    }

    bool AllBegun()
    {
        while (FirstWaiting < Jobs.size() && Jobs[FirstWaiting].State != TJobState::Waiting) ++FirstWaiting;
        return FirstWaiting == Jobs.size();
    }

    void Work(TThumbnailMaker& maker)
    {
        std::unique_lock<std::mutex> lock(Lock);
        for (;;) {
            std::optional<size_t> next;
            // The predicate stores the next file in next. When all files are begun, next stays
            // empty and the worker returns.
            WorkReady.wait(lock, [&] { return Stopping || AllBegun() || (next = NextToMake()); });
            if (Stopping || !next) return;
            const size_t index = *next;
            Jobs[index].State = TJobState::Making;
            // The lock is released while making, so other workers and the caller's Take are not
            // held up.
            lock.unlock();
            TJob job;
            job.State = TJobState::Made;
            job.OnMainThread = MadeOnMainThread(FileNames[index]);
            if (!job.OnMainThread) {
                try {
                    job.Thumbnail = maker.Make(FileNames[index]);
                } catch (...) {
                    job.Error = std::current_exception();
                }
            }
            lock.lock();
            // The whole job replaces the slot, so its state becomes Made together with its result
            // or error.
            Jobs[index] = std::move(job);
            MadeOrder.push_back(index);
            JobDone.notify_all();
            if (OnMade) {
                // OnMade runs without the lock, so it may call back into the pipeline.
                lock.unlock();
                OnMade();
                lock.lock();
            }
        }
    }
};

TThumbnailPipeline::TThumbnailPipeline(std::vector<String> fileNames, int thumbSize, int screenSize,
                                       std::function<void()> onMade)
    : FQueue(new TQueue)
{
    const int workers = WorkerCount(fileNames.size());
    FQueue->FileNames = std::move(fileNames);
    FQueue->Jobs.resize(FQueue->FileNames.size());
    FQueue->OnMade = std::move(onMade);
    FQueue->Window = FilesAheadPerWorker * workers;
    // With no files, no maker or thread is made and Made always reports none.
    if (FQueue->Jobs.empty()) return;
    // One maker more than workers: the last one makes main-thread files in Take, and all are
    // created on the constructing thread.
    for (int i = 0; i <= workers; ++i) FMakers.push_back(std::make_unique<TThumbnailMaker>(thumbSize, screenSize));
    try {
        for (int i = 0; i < workers; ++i)
            FWorkers.emplace_back([queue = FQueue.get(), maker = FMakers[i].get()] { queue->Work(*maker); });
    } catch (...) {
        // Stop joins the threads already started before the exception goes on.
        Stop();
        throw;
    }
}

TThumbnailPipeline::~TThumbnailPipeline() { Stop(); }

void TThumbnailPipeline::Stop()
{
    {
        std::lock_guard<std::mutex> lock(FQueue->Lock);
        // Set under the lock, so a worker between its check and its wait cannot miss the notify.
        FQueue->Stopping = true;
    }
    FQueue->WorkReady.notify_all();
    for (std::thread& worker : FWorkers) worker.join();
    FWorkers.clear();
}

void TThumbnailPipeline::Prefer(size_t first, size_t last)
{
    {
        std::lock_guard<std::mutex> lock(FQueue->Lock);
        // Both ends are held to the job count, and first is held to last, so first at or past last
        // prefers nothing.
        FQueue->PreferLast = std::min(last, FQueue->Jobs.size());
        FQueue->PreferFirst = std::min(first, FQueue->PreferLast);
    }
    FQueue->WorkReady.notify_all();
}

std::optional<size_t> TThumbnailPipeline::Made()
{
    std::lock_guard<std::mutex> lock(FQueue->Lock);
    if (FQueue->MadeOrder.empty()) return std::nullopt;
    return FQueue->MadeOrder.front();
}

TThumbnail TThumbnailPipeline::Take(size_t index)
{
    TJob job;
    {
        std::lock_guard<std::mutex> lock(FQueue->Lock);
        TQueue& q = *FQueue;
        job = std::move(q.Jobs[index]);
        q.Jobs[index].State = TJobState::Taken;
        // The index must be one that Made reported; it is taken out of MadeOrder wherever it
        // stands.
        q.MadeOrder.erase(std::find(q.MadeOrder.begin(), q.MadeOrder.end(), index));
        while (q.FirstNotTaken < q.Jobs.size() && q.Jobs[q.FirstNotTaken].State == TJobState::Taken) ++q.FirstNotTaken;
    }
    FQueue->WorkReady.notify_all();
    // A main-thread file is made here, on the caller's thread, and its errors reach the caller
    // directly.
    if (job.OnMainThread) return FMakers.back()->Make(FQueue->FileNames[index]);
    if (job.Error) std::rethrow_exception(job.Error);
    return std::move(job.Thumbnail);
}

TThumbnail TThumbnailPipeline::Next()
{
    size_t index;
    {
        std::unique_lock<std::mutex> lock(FQueue->Lock);
        index = FQueue->FirstNotTaken;
        // Waits for the first file not yet taken, in list order, however many later files are
        // already made.
        FQueue->JobDone.wait(lock, [&] { return FQueue->Jobs[index].State == TJobState::Made; });
    }
    return Take(index);
}
