// The Load command through the main window, on Qt's offscreen platform:
// from the command to the last panel placed, over a folder of 1,000 images,
// with a valid and unchanged cache (warm) and without one (cold).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "BenchCorpus.h"
#include "app/Unit1.h"
#include "base/FileSystem.h"
#include "base/Lists.h"
#include "widgets/Application.h"
#include "widgets/Menus.h"

namespace {

// 400 JPEGs, 300 PNGs and 300 BMPs of 320 x 240, with the cache.dat that a
// first load made of them.
struct TLoadCorpus {
    TTempFolder Folder;
    int Count = 0;

    TLoadCorpus()
    {
        Count += int(WriteCorpus(Folder, "a", TCorpusFormat::Jpeg, 400, 320, 240).size());
        Count += int(WriteCorpus(Folder, "b", TCorpusFormat::Png, 300, 320, 240).size());
        Count += int(WriteCorpus(Folder, "c", TCorpusFormat::Bmp, 300, 320, 240).size());
        ExecutablePath = [this] { return Folder.PathOf("thumbview"); };
    }

    String CacheFile() const { return Folder.PathOf("cache.dat"); }
};

TLoadCorpus& LoadCorpus()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static TLoadCorpus corpus;
    return corpus;
}

// One run of the program: its window shown, Load chosen, closed again.
class TViewerRun {
public:
    TViewerRun() : FWindow(new TForm1(Application))
    {
        FWindow->Show();
        Application->ProcessMessages();
    }
    ~TViewerRun()
    {
        FWindow->Close();
        delete FWindow;
    }
    TViewerRun(const TViewerRun&) = delete;
    TViewerRun& operator=(const TViewerRun&) = delete;

    TForm1* Window() const { return FWindow; }

private:
    TForm1* FWindow;
};

void Load(benchmark::State& state, bool warm)
{
    TLoadCorpus& corpus = LoadCorpus();
    if (warm && !FileExists(corpus.CacheFile())) {
        TViewerRun first;
        first.Window()->Load1Click(first.Window()->Load1);
    }
    for (auto _ : state) {
        state.PauseTiming();
        if (!warm) DeleteFile(corpus.CacheFile());
        auto run = std::make_unique<TViewerRun>();
        if (run->Window()->CacheValid != warm) state.SkipWithError("the cache is not as the benchmark needs it");
        state.ResumeTiming();

        run->Window()->Load1Click(run->Window()->Load1);

        state.PauseTiming();
        if (run->Window()->PanelList->Count() != corpus.Count || run->Window()->Load1->Enabled())
            state.SkipWithError("the load did not place every panel");
        run.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * corpus.Count);
}

}  // namespace

BENCHMARK_CAPTURE(Load, warm_1000, true)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(Load, cold_1000, false)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
