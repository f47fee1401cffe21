#include "catalogue/ThumbnailPipeline.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>

int ThumbnailWorkers = 0;

namespace {

// Each worker may run this many files ahead of the caller: enough to keep it
// busy while the caller writes, few enough to bound the memory held.
constexpr size_t FilesAheadPerWorker = 2;

int WorkerCount(size_t files)
{
    size_t count = ThumbnailWorkers > 0 ? size_t(ThumbnailWorkers) : std::thread::hardware_concurrency();
    return static_cast<int>(std::max<size_t>(1, std::min(count, files)));
}

struct TJob {
    bool Done = false;
    bool OnMainThread = false;
    TThumbnail Thumbnail;
    std::exception_ptr Error;
};

}  // namespace

// The list, the jobs and the window of files the workers may take. The
// workers take files in list order; the caller takes them in the same order.
struct TThumbnailPipeline::TQueue {
    std::vector<String> FileNames;
    std::vector<TJob> Jobs;
    size_t Window = 0;
    size_t NextToMake = 0;
    size_t NextToTake = 0;
    bool Stopping = false;
    std::mutex Lock;
    std::condition_variable WorkReady;  // a file may be taken, or stop
    std::condition_variable JobDone;

    void Work(TThumbnailMaker& maker)
    {
        std::unique_lock<std::mutex> lock(Lock);
        for (;;) {
            WorkReady.wait(
                lock, [this] { return Stopping || NextToMake == Jobs.size() || NextToMake < NextToTake + Window; });
            if (Stopping || NextToMake == Jobs.size()) return;
            const size_t index = NextToMake++;
            lock.unlock();
            TJob job;
            job.Done = true;
            job.OnMainThread = MadeOnMainThread(FileNames[index]);
            if (!job.OnMainThread) {
                try {
                    job.Thumbnail = maker.Make(FileNames[index]);
                } catch (...) {
                    job.Error = std::current_exception();
                }
            }
            lock.lock();
            Jobs[index] = std::move(job);
            JobDone.notify_all();
        }
    }
};

TThumbnailPipeline::TThumbnailPipeline(std::vector<String> fileNames, int thumbSize) : FQueue(new TQueue)
{
    const int workers = WorkerCount(fileNames.size());
    FQueue->FileNames = std::move(fileNames);
    FQueue->Jobs.resize(FQueue->FileNames.size());
    FQueue->Window = FilesAheadPerWorker * workers;
    if (FQueue->Jobs.empty()) return;
    for (int i = 0; i <= workers; ++i) FMakers.push_back(std::make_unique<TThumbnailMaker>(thumbSize));
    try {
        for (int i = 0; i < workers; ++i)
            FWorkers.emplace_back([queue = FQueue.get(), maker = FMakers[i].get()] { queue->Work(*maker); });
    } catch (...) {
        Stop();
        throw;
    }
}

TThumbnailPipeline::~TThumbnailPipeline() { Stop(); }

void TThumbnailPipeline::Stop()
{
    {
        std::lock_guard<std::mutex> lock(FQueue->Lock);
        FQueue->Stopping = true;
    }
    FQueue->WorkReady.notify_all();
    for (std::thread& worker : FWorkers) worker.join();
    FWorkers.clear();
}

TThumbnail TThumbnailPipeline::Next()
{
    TJob job;
    size_t index;
    {
        std::unique_lock<std::mutex> lock(FQueue->Lock);
        index = FQueue->NextToTake;
        FQueue->JobDone.wait(lock, [&] { return FQueue->Jobs[index].Done; });
        job = std::move(FQueue->Jobs[index]);
        ++FQueue->NextToTake;
    }
    FQueue->WorkReady.notify_all();
    if (job.OnMainThread) return FMakers.back()->Make(FQueue->FileNames[index]);
    if (job.Error) std::rethrow_exception(job.Error);
    return std::move(job.Thumbnail);
}
