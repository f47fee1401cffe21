// One Load of a large folder through the main window, on Qt's offscreen
// platform unless QT_QPA_PLATFORM names another, timed to the first screen
// and to the last panel, with the process's peak memory.
//   load_large COUNT warm|cold [LIMIT_SECONDS]
//
// The folder holds COUNT photo-like JPEGs of 320 x 240 and is kept between
// runs: $TMPDIR/thumbview-bench-COUNT (TMPDIR defaults to /tmp), written
// once and reused while it holds COUNT pictures. A cold load deletes
// cache.dat first and leaves a complete one behind when it is not stopped;
// a warm load needs that cache.dat and fails when the load changed it.
//
// The window is the real TForm1 at its designed size, shown. Two moments
// are timed from the Load command:
// - the first screen: every panel whose top edge lies above the bottom of
//   the client area at scroll position 0 is placed on the window (its parent
//   is the window) with its record's picture, the load has made a panel
//   below that edge or all COUNT panels, and a painting pass of the window
//   that began after that has ended. It is observed from inside the message
//   pumps the load runs: a filter sees every paint event and checks the
//   placement when one comes, and a step that runs every 2 ms, as the
//   message loop lets it, takes the time at its first run after that
//   painting;
// - the last panel: the load has returned and the message pass after it
//   has painted what the load left to paint.
// That step also measures the longest time between two passes of the
// message loop, over the whole load and while thumbnails are made.
// A load still running after LIMIT_SECONDS (default 300) is stopped through
// AbortLoad, as the File menu stops it, and reported as stopped.
//
// Prints one line:
//   COUNT images, warm|cold, F s to the first screen (P panels), L s to the
//   last panel, longest loop gap G ms (B ms while building), peak M MB
//   (+D MB during the load)
// or, for a stopped load, "stopped after N s with K panels" in place of the
// last panel. Exits with 0, with 3 when the load was stopped, and with 1
// when it failed, placed another number of panels, or was not the load
// asked for.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <exception>
#include <ftw.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../BenchCorpus.h"
#include "LoadWatch.h"
#include "app/Unit1.h"
#include "base/Exceptions.h"
#include "base/FileSystem.h"
#include "base/Lists.h"
#include "catalogue/ThumbCache.h"
#include "widgets/Application.h"
#include "widgets/Controls.h"
#include "widgets/Menus.h"

namespace {

using TClock = std::chrono::steady_clock;

double SecondsSince(TClock::time_point start) { return std::chrono::duration<double>(TClock::now() - start).count(); }

long PeakMegabytes()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

void RemoveTree(const String& path)
{
    nftw(
        path.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

int CountJpegs(const String& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return -1;
    int count = 0;
    while (const dirent* entry = readdir(dir)) {
        const size_t length = std::strlen(entry->d_name);
        if (length > 4 && std::strcmp(entry->d_name + length - 4, ".jpg") == 0) ++count;
    }
    closedir(dir);
    return count;
}

// Writes count pictures into folder under another name, renamed at the end,
// so that a run cut short leaves no folder that looks complete.
void WriteFolder(const String& folder, int count)
{
    std::fprintf(stderr, "load_large: writing %d pictures to %s\n", count, folder.c_str());
    const TClock::time_point start = TClock::now();
    const String partial = folder + ".partial";
    RemoveTree(partial);
    if (mkdir(partial.c_str(), 0755) != 0) throw Exception("cannot make " + partial);
    WriteCorpus(partial, "p", TCorpusFormat::Jpeg, count, 320, 240);
    RemoveTree(folder);
    if (std::rename(partial.c_str(), folder.c_str()) != 0) throw Exception("cannot rename " + partial);
    std::fprintf(stderr, "load_large: written in %.1f s\n", SecondsSince(start));
}

// The folder of count pictures, written when it does not hold them yet, by
// a child process: after drawing them here, before the application
// existed, the window's load placed no panel.
String CorpusFolder(int count)
{
    const char* temp = std::getenv("TMPDIR");
    const String folder =
        String(temp != nullptr && *temp != '\0' ? temp : "/tmp") + "/thumbview-bench-" + std::to_string(count);
    if (CountJpegs(folder) == count) return folder;
    const pid_t child = fork();
    if (child == 0) {
        try {
            WriteFolder(folder, count);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "load_large: %s\n", e.what());
            _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw Exception("the pictures were not written");
    return folder;
}

// cache.dat's size and modification time: a warm load must leave both.
struct TFileStamp {
    off_t Size = -1;
    timespec Modified{};

    explicit TFileStamp(const String& path)
    {
        struct stat info {};
        if (stat(path.c_str(), &info) == 0) {
            Size = info.st_size;
            Modified = info.st_mtim;
        }
    }
    bool operator==(const TFileStamp& other) const
    {
        return Size == other.Size && Modified.tv_sec == other.Modified.tv_sec &&
               Modified.tv_nsec == other.Modified.tv_nsec;
    }
};

int Fail(const char* message)
{
    std::fprintf(stderr, "load_large: %s\n", message);
    return 1;
}

// The window shown, one load, the line printed; the window is closed and
// deleted by the caller.
int MeasureLoad(TForm1* window, int count, bool warm, double limit, const String& cacheFile)
{
    String failure;
    Application->OnException = [&failure](TObject*, Exception& e) { failure = e.Message(); };
    window->Show();
    Application->ProcessMessages();
    if (window->CacheValid != warm) return Fail(warm ? "cache.dat is empty" : "cache.dat is still there");
    const TFileStamp cacheBefore(cacheFile);

    const long peakBefore = PeakMegabytes();
    TLoadWatch watch(window, count, limit);
    watch.Start();
    try {
        window->Load1Click(window->Load1);
    } catch (const Exception& e) {
        failure = e.Message();
    }
    watch.Finish();
    const long peak = PeakMegabytes();

    const int panels = window->PanelList->Count();
    std::printf("%d images, %s, ", count, warm ? "warm" : "cold");
    if (watch.FirstScreen() >= 0)
        std::printf("%.3f s to the first screen (%d panels), ", watch.FirstScreen(), watch.FirstScreenCount());
    else
        std::printf("no first screen, ");
    if (watch.Stopped())
        std::printf("stopped after %.1f s with %d panels, ", watch.LastPanel(), panels);
    else
        std::printf("%.3f s to the last panel, ", watch.LastPanel());
    std::printf("longest loop gap %.0f ms (%.0f ms while building), ", watch.LongestGap() * 1000,
                watch.LongestBuildGap() * 1000);
    std::printf("peak %ld MB (+%ld MB during the load)\n", peak, peak - peakBefore);
    std::fflush(stdout);

    if (!failure.empty()) return Fail(("the load failed: " + failure).c_str());
    if (watch.Stopped()) return 3;
    if (panels != count || window->Load1->Enabled()) return Fail("the load did not place a panel for every picture");
    if (watch.FirstScreen() < 0) return Fail("no painting of the first screen was seen");
    if (warm && !(TFileStamp(cacheFile) == cacheBefore))
        return Fail("the load changed cache.dat, so it was not a warm one; run it again");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const int count = argc >= 3 ? std::atoi(argv[1]) : 0;
    const bool warm = argc >= 3 && std::strcmp(argv[2], "warm") == 0;
    const bool cold = argc >= 3 && std::strcmp(argv[2], "cold") == 0;
    const double limit = argc == 4 ? std::atof(argv[3]) : 300;
    if (argc < 3 || argc > 4 || count <= 0 || (!warm && !cold) || limit <= 0) {
        std::fprintf(stderr, "usage: load_large COUNT warm|cold [LIMIT_SECONDS]\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    String folder;
    try {
        folder = CorpusFolder(count);
    } catch (const Exception& e) {
        return Fail(e.Message().c_str());
    }
    const String cacheFile = folder + "/cache.dat";
    if (cold)
        DeleteFile(cacheFile);
    else if (!FileExists(cacheFile))
        return Fail("no cache.dat for a warm load: run a cold load of the folder first");
    ShownFolder = [folder] { return folder; };

    Application->Initialize();
    auto* window = new TForm1(Application);
    const int status = MeasureLoad(window, count, warm, limit, cacheFile);
    // While the windowing system still runs; its end at exit comes too late
    // for the offscreen platform's window.
    window->Close();
    delete window;
    return status;
}
