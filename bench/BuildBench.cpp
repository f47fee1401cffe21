// Cold builds: BuildCache over a folder of one image format, from an empty
// catalogue, in images per second.

#include <benchmark/benchmark.h>

#include "BenchCorpus.h"
#include "catalogue/CacheSync.h"
#include "catalogue/FolderScan.h"
#include "catalogue/ThumbCache.h"

namespace {

struct TBuildSet {
    TCorpusFormat Format;
    int Count;
    int Width;
    int Height;
};

void ColdBuild(benchmark::State& state, TBuildSet set)
{
    TTempFolder folder;
    WriteCorpus(folder, "photo", set.Format, set.Count, set.Width, set.Height);
    TCatalogueSession session(folder);
    ScanFolder(folder.Path());
    for (auto _ : state) {
        if (!BuildCache()) state.SkipWithError("the build was stopped");
        state.PauseTiming();
        if (ThumbList->Count() != set.Count) state.SkipWithError("a file got no record");
        RetireAllRecords();
        FreeRetiredRecords();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * set.Count);
}

}  // namespace

BENCHMARK_CAPTURE(ColdBuild, jpeg_4000x3000, TBuildSet{TCorpusFormat::Jpeg, 4, 4000, 3000})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(ColdBuild, png_2000x1500, TBuildSet{TCorpusFormat::Png, 4, 2000, 1500})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(ColdBuild, bmp_1600x1200, TBuildSet{TCorpusFormat::Bmp, 6, 1600, 1200})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(ColdBuild, jpeg_640x480, TBuildSet{TCorpusFormat::Jpeg, 40, 640, 480})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
