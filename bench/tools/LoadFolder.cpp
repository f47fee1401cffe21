// The viewer's first load of a folder through its main window, as
// `thumbview FOLDER` does it, on Qt's offscreen platform unless
// QT_QPA_PLATFORM names another: the window shown, the folder loaded
// without a catalogue, messages handled until none come any more, and the
// window painted once more. Prints the files listed, the panels placed on
// the window, the seconds from the start of the load to its first screen
// (as load_large times it) and to that last painting, the longest time
// between two passes of the message loop while the thumbnails were made,
// the process's peak memory and the time spent making sure that no message
// comes any more; for runs side by side with other thumbnailers
// (compare-first-load). Exits with 1 when the load failed or placed a panel
// count other than the records and files.
//   load_folder FOLDER
//
// The catalogue goes where the viewer puts it: cache.dat in FOLDER, or for a
// read-only folder under a temporary cache folder that is removed at the
// end. A folder that holds a catalogue already is refused, since its load
// would not be a first one; the catalogue files the load made in FOLDER are
// removed again.

#include <QAbstractEventDispatcher>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <thread>

#include "../BenchCorpus.h"
#include "LoadWatch.h"
#include "app/ShownFolder.h"
#include "app/Unit1.h"
#include "base/Exceptions.h"
#include "base/FileSystem.h"
#include "base/Lists.h"
#include "base/SysUtils.h"
#include "catalogue/FolderScan.h"
#include "catalogue/ThumbCache.h"
#include "controls/ThumbPanelEx.h"
#include "widgets/Application.h"

namespace {

using TClock = std::chrono::steady_clock;

// How long the message queue must stay empty to count as idle: covers a
// gap between a worker thread's results.
constexpr std::chrono::milliseconds QuietPeriod(200);

// Handles the messages waiting now, as Application->ProcessMessages() does;
// true when there were any.
bool PumpOnce() { return QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents); }

// Pumps until nothing has come for QuietPeriod; returns when the last
// message was handled.
TClock::time_point PumpUntilIdle()
{
    TClock::time_point lastBusy = TClock::now();
    while (TClock::now() - lastBusy < QuietPeriod) {
        if (PumpOnce())
            lastBusy = TClock::now();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return lastBusy;
}

// The image files the folder's scan lists: the panels of a load that can
// make every thumbnail. The window's load lists the folder again.
int ListedFiles(const String& folder)
{
    ListFolder(folder);
    return FolderFiles->Count();
}

int PlacedPanels(TForm1* window)
{
    int placed = 0;
    for (int i = 0; i < window->PanelList->Count(); ++i)
        if (static_cast<TThumbPanelEx*>(window->PanelList->Items(i))->Parent() == window) ++placed;
    return placed;
}

// Names the catalogue files of folder that the load made: those that were
// not there before it.
class TCatalogueFiles {
public:
    explicit TCatalogueFiles(const String& folder)
    {
        for (const char* name : {"cache.dat", "tmp.dat"}) {
            const String path = folder + "/" + name;
            if (!FileExists(path)) FNew.push_back(path);
        }
    }
    ~TCatalogueFiles()
    {
        for (const String& path : FNew) std::remove(path.c_str());
    }
    TCatalogueFiles(const TCatalogueFiles&) = delete;
    TCatalogueFiles& operator=(const TCatalogueFiles&) = delete;

private:
    std::vector<String> FNew;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: load_folder FOLDER\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    SetCommandLine(argc, argv);
    String folder;
    try {
        folder = FolderFromCommandLine();
    } catch (const Exception& e) {
        std::fprintf(stderr, "load_folder: %s\n", e.Message().c_str());
        return 2;
    }
    if (FileExists(folder + "/cache.dat")) {
        std::fprintf(stderr, "load_folder: %s holds cache.dat already; a first load needs none\n", folder.c_str());
        return 2;
    }
    // A read-only folder's catalogue goes under the user's cache folder:
    // here a new one, so that the load is a first one there too.
    TTempFolder userCache;
    setenv("XDG_CACHE_HOME", userCache.Path().c_str(), 1);
    const TCatalogueFiles made(folder);
    ShownFolder = [folder] { return folder; };

    // The load reports its errors as a menu command's; here they fail the run.
    String failure;
    Application->OnException = [&failure](TObject*, Exception& e) { failure = e.Message(); };
    try {
        Application->Initialize();
        Application->CreateForm(Form1);
    } catch (const Exception& e) {
        std::fprintf(stderr, "load_folder: %s\n", e.Message().c_str());
        return 1;
    }
    TLoadWatch watch(Form1, ListedFiles(folder), 1e9);
    const TClock::time_point start = TClock::now();
    watch.Start();
    Form1->ShowAndLoad();
    watch.Finish();
    const TClock::time_point lastMessage = PumpUntilIdle();
    // The panels' pictures painted once more, as a window that was covered
    // and comes to the front; this painting counts in the time.
    const TClock::time_point paintStart = TClock::now();
    Form1->RepaintControl();
    Application->ProcessMessages();
    const double seconds = std::chrono::duration<double>(lastMessage - start).count() +
                           std::chrono::duration<double>(TClock::now() - paintStart).count();

    const int files = FolderFiles != nullptr ? FolderFiles->Count() : 0;
    const int records = ThumbList != nullptr ? ThumbList->Count() : 0;
    const int panels = PlacedPanels(Form1);
    Form1->Close();
    // While the windowing system still runs; its end at exit comes too late
    // for the offscreen platform's window.
    delete Form1;
    Form1 = nullptr;
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // The wait for idle is not part of the load; a whole-process time less it
    // is the program's time from start to the last panel and its close.
    const double idleWait = std::chrono::duration<double>(paintStart - lastMessage).count();
    std::printf("%d files, %d panels, %.3f s to the first screen, %.3f s to the last panel, longest loop gap %.0f ms "
                "while building, peak %ld MB, %.3f s waited for idle\n",
                files, panels, watch.FirstScreen(), seconds, watch.LongestBuildGap() * 1000, usage.ru_maxrss / 1024,
                idleWait);

    if (!failure.empty()) {
        std::fprintf(stderr, "load_folder: the load failed: %s\n", failure.c_str());
        return 1;
    }
    if (panels != records || records != files) {
        std::fprintf(stderr, "load_folder: %d panels placed for %d records of %d files\n", panels, records, files);
        return 1;
    }
    return 0;
}
