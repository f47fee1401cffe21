// Cold builds: BuildCache over a folder of one image format, from an empty
// catalogue, in images per second, with one worker thread and with one per
// core.

#include <benchmark/benchmark.h>

#include "BenchCorpus.h"
#include "catalogue/CacheSync.h"
#include "catalogue/FolderScan.h"
#include "catalogue/ThumbCache.h"
#include "catalogue/ThumbnailPipeline.h"

namespace {

// One benchmark's corpus: image format, file count and picture size in pixels.
struct TBuildSet {
    TCorpusFormat Format;
    int Count;
    int Width;
    int Height;
};

// state.range(0): the number of workers, 0 for one per core.
void ColdBuild(benchmark::State& state, TBuildSet set)
{
    // The corpus and its scan are made once outside the loop, so each iteration times only
    // BuildCache over the same listing.
    TTempFolder folder;
    WriteCorpus(folder, "photo", set.Format, set.Count, set.Width, set.Height);
    TCatalogueSession session(folder);
    ScanFolder(folder.Path());
    // ThumbnailWorkers is global, so it is restored afterwards for the benchmarks that follow.
    const int savedWorkers = ThumbnailWorkers;
    ThumbnailWorkers = static_cast<int>(state.range(0));
    for (auto _ : state) {
        if (!BuildCache()) state.SkipWithError("the build was stopped");
        state.PauseTiming();
        if (ThumbList->Count() != set.Count) state.SkipWithError("a file got no record");
        // Emptying the catalogue while timing is paused makes the next iteration a cold build
        // again.
        RetireAllRecords();
        FreeRetiredRecords();
        state.ResumeTiming();
    }
    ThumbnailWorkers = savedWorkers;
    // Counts every file of every iteration: 3 iterations of 12 JPEGs count as 36 images.
    state.SetItemsProcessed(state.iterations() * set.Count);
}

}  // namespace

// Arg(1) and Arg(0) run each set with one worker and with one per core; three fixed iterations
// keep the large builds short.
BENCHMARK_CAPTURE(ColdBuild, jpeg_4000x3000, TBuildSet{TCorpusFormat::Jpeg, 12, 4000, 3000})
    ->ArgName("workers")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(ColdBuild, png_2000x1500, TBuildSet{TCorpusFormat::Png, 8, 2000, 1500})
    ->ArgName("workers")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(ColdBuild, bmp_1600x1200, TBuildSet{TCorpusFormat::Bmp, 30, 1600, 1200})
    ->ArgName("workers")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(ColdBuild, jpeg_640x480, TBuildSet{TCorpusFormat::Jpeg, 80, 640, 480})
    ->ArgName("workers")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
