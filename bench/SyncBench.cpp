// Synchronisation of a folder of 10,000 small JPEGs with its catalogue, as a
// load with a valid cache runs it: LoadCache, ScanFolder, RemoveStaleEntries,
// LoadCache again when something was removed, AppendNewFiles.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "BenchCorpus.h"
#include "base/FileSystem.h"
#include "base/Streams.h"
#include "catalogue/CacheSync.h"
#include "catalogue/FolderScan.h"
#include "catalogue/ThumbCache.h"
#include "catalogue/Thumbnails.h"

namespace {

constexpr int FileCount = 10000;
constexpr int ChangedEvery = 10;  // 1,000 of the 10,000
constexpr long ChangedTime = CorpusBaseTime + 86400;

// The folder and its catalogue, made once for all sync benchmarks.
struct TSyncCorpus {
    TTempFolder Folder;
    std::vector<String> Names;
    TMemoryStream Catalogue;  // cache.dat of the unchanged folder

    TSyncCorpus()
    {
        Names = WriteCorpus(Folder, "img", TCorpusFormat::Jpeg, FileCount, 16, 16);
        TCatalogueSession session(Folder);
        ScanFolder(Folder.Path());
        BuildCache();
        Catalogue.LoadFromFile(Folder.PathOf("cache.dat"));
    }

    void SetChanged(bool changed)
    {
        for (int i = 0; i < FileCount; i += ChangedEvery)
            SetFileTime(Folder.PathOf(Names[i]), changed ? ChangedTime : CorpusBaseTime + i);
    }

    void RestoreCatalogue() { Catalogue.SaveToFile(Folder.PathOf("cache.dat")); }
};

TSyncCorpus& SyncCorpus()
{
    static TSyncCorpus corpus;
    return corpus;
}

using TClock = std::chrono::steady_clock;

// Adds the seconds since `start` to a phase's total and restarts the clock.
void Lap(double& total, TClock::time_point& start)
{
    const TClock::time_point now = TClock::now();
    total += std::chrono::duration<double>(now - start).count();
    start = now;
}

void Sync(benchmark::State& state, bool changed)
{
    TSyncCorpus& corpus = SyncCorpus();
    corpus.SetChanged(changed);
    TCatalogueSession session(corpus.Folder);
    double load = 0, scan = 0, remove = 0, reload = 0, append = 0;
    for (auto _ : state) {
        state.PauseTiming();
        corpus.RestoreCatalogue();
        FreeRetiredRecords();
        state.ResumeTiming();

        TClock::time_point clock = TClock::now();
        LoadCache();
        Lap(load, clock);
        ScanFolder(corpus.Folder.Path());
        Lap(scan, clock);
        const bool removed = RemoveStaleEntries();
        Lap(remove, clock);
        if (removed) LoadCache();
        Lap(reload, clock);
        AppendNewFiles();
        Lap(append, clock);

        if (removed != changed || ThumbList->Count() != FileCount) state.SkipWithError("unexpected catalogue");
    }
    const auto perIteration = benchmark::Counter::kAvgIterations;
    state.counters["LoadCache_s"] = benchmark::Counter(load, perIteration);
    state.counters["ScanFolder_s"] = benchmark::Counter(scan, perIteration);
    state.counters["RemoveStale_s"] = benchmark::Counter(remove, perIteration);
    state.counters["Reload_s"] = benchmark::Counter(reload, perIteration);
    state.counters["AppendNew_s"] = benchmark::Counter(append, perIteration);
    corpus.SetChanged(false);
}

// The part of a changed sync that is thumbnail work: the records of the
// 1,000 changed files made one by one into an empty catalogue.
void MakeChangedThumbnails(benchmark::State& state)
{
    TSyncCorpus& corpus = SyncCorpus();
    TCatalogueSession session(corpus.Folder);
    TTempFolder scratch;
    CacheFileName = scratch.PathOf("cache.dat");
    SetCurrentDir(corpus.Folder.Path());
    for (auto _ : state) {
        CacheStream = new TFileStream(CacheFileName, fmCreate);
        for (int i = 0; i < FileCount; i += ChangedEvery) AddThumbnail(corpus.Names[i], ChangedTime);
        state.PauseTiming();
        CloseCacheStream(CacheStream);
        RetireAllRecords();
        FreeRetiredRecords();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * (FileCount / ChangedEvery));
}

}  // namespace

BENCHMARK_CAPTURE(Sync, unchanged_10000, false)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(Sync, changed_1000_of_10000, true)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(MakeChangedThumbnails)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
