// Files copied into the folder the main window shows, once its load has
// ended: how soon their panels come, and whether the window answers
// meanwhile; then the grid's first file deleted. On Qt's offscreen platform
// unless QT_QPA_PLATFORM names another.
//   live_copy [--grid N] [COUNT...]   (default: a grid of 12, 1 100 1000)
//
// For each COUNT, photo-like JPEGs of 320 x 240 are written beforehand to a
// folder beside the shown one, then copied in by another thread as a file
// manager copies (each read, written to its new name, closed), one after
// another at full speed. Prints one line per COUNT:
//   COUNT files copied in C ms: first panel F ms after the first close, last
//   panel L ms after the last close, longest loop gap G ms
// and for the deletion:
//   the first of P panels deleted: gone D ms after the deletion, longest
//   loop gap G ms

#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "../BenchCorpus.h"
#include "app/Unit1.h"
#include "base/Exceptions.h"
#include "base/Lists.h"
#include "controls/ThumbPanelEx.h"
#include "widgets/Application.h"

namespace {

using TClock = std::chrono::steady_clock;

double MillisecondsBetween(TClock::time_point from, TClock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

void CopyFile(const String& from, const String& to)
{
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (in < 0 || out < 0) throw Exception("cannot copy " + from);
    char buffer[64 * 1024];
    for (ssize_t length; (length = read(in, buffer, sizeof buffer)) > 0;)
        if (write(out, buffer, size_t(length)) != length) throw Exception("cannot write " + to);
    close(in);
    close(out);
}

// The longest time between two passes of the message loop, from a step due
// every 2 ms.
class TGapWatch {
public:
    TGapWatch()
    {
        FTimer.setTimerType(Qt::PreciseTimer);
        FTimer.setInterval(2);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            const TClock::time_point now = TClock::now();
            FLongest = std::max(FLongest, MillisecondsBetween(FLast, now));
            FLast = now;
        });
    }
    void Start()
    {
        FLongest = 0;
        FLast = TClock::now();
        FTimer.start();
    }
    // The longest gap, once the loop has passed again after the last
    // handler: a handler's own time ends at the next pass.
    double Longest()
    {
        const TClock::time_point until = TClock::now() + std::chrono::milliseconds(20);
        while (TClock::now() < until) Application->HandleMessage();
        return FLongest;
    }

private:
    QTimer FTimer;
    TClock::time_point FLast;
    double FLongest = 0;
};

void CopyIn(const String& shown, const TTempFolder& root, int count, int round)
{
    const String staging = root.PathOf("staging" + std::to_string(round));
    mkdir(staging.c_str(), 0755);
    const std::vector<String> names =
        WriteCorpus(staging, "c" + std::to_string(round) + "_", TCorpusFormat::Jpeg, count, 320, 240);
    const int before = Form1->PanelList->Count();

    std::atomic<bool> copied{false};
    TClock::time_point firstClose, lastClose;
    TGapWatch gaps;
    gaps.Start();
    const TClock::time_point start = TClock::now();
    std::thread copier([&] {
        for (size_t i = 0; i < names.size(); ++i) {
            CopyFile(staging + "/" + names[i], shown + "/" + names[i]);
            if (i == 0) firstClose = TClock::now();
        }
        lastClose = TClock::now();
        copied = true;
    });
    TClock::time_point firstPanel{}, lastPanel{};
    const TClock::time_point limit = start + std::chrono::seconds(120);
    while (TClock::now() < limit) {
        Application->HandleMessage();
        const int made = Form1->PanelList->Count() - before;
        if (made > 0 && firstPanel == TClock::time_point{}) firstPanel = TClock::now();
        if (made == count && copied) {
            lastPanel = TClock::now();
            break;
        }
    }
    copier.join();
    if (lastPanel == TClock::time_point{})
        throw Exception(std::to_string(Form1->PanelList->Count() - before) + " of " + std::to_string(count) +
                        " panels came");
    std::printf("%d files copied in %.0f ms: first panel %.0f ms after the first close, last panel %.0f ms after "
                "the last close, longest loop gap %.0f ms\n",
                count, MillisecondsBetween(start, lastClose), MillisecondsBetween(firstClose, firstPanel),
                MillisecondsBetween(lastClose, lastPanel), gaps.Longest());
    std::fflush(stdout);
}

void DeleteFirst(const String& shown)
{
    auto* first = static_cast<TThumbPanelEx*>(Form1->PanelList->Items(0));
    const String name = first->ImageFileName();
    const int before = Form1->PanelList->Count();
    TGapWatch gaps;
    gaps.Start();
    const TClock::time_point start = TClock::now();
    if (unlink((shown + "/" + name).c_str()) != 0) throw Exception("cannot delete " + name);
    const TClock::time_point limit = start + std::chrono::seconds(120);
    while (Form1->PanelList->Count() == before && TClock::now() < limit) Application->HandleMessage();
    if (Form1->PanelList->Count() != before - 1) throw Exception("the deleted file's panel stayed");
    const double gone = MillisecondsBetween(start, TClock::now());
    std::printf("the first of %d panels deleted: gone %.0f ms after the deletion, longest loop gap %.0f ms\n", before,
                gone, gaps.Longest());
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int grid = 12;
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--grid") == 0 && i + 1 < argc)
            grid = std::atoi(argv[++i]);
        else
            counts.push_back(std::atoi(argv[i]));
    }
    if (counts.empty()) counts = {1, 100, 1000};
    String failure;
    Application->OnException = [&failure](TObject*, Exception& e) { failure = e.Message(); };
    try {
        const TTempFolder root;
        const String shown = root.PathOf("shown");
        mkdir(shown.c_str(), 0755);
        WriteCorpus(shown, "a", TCorpusFormat::Jpeg, grid, 320, 240);
        ShownFolder = [shown] { return shown; };
        Application->Initialize();
        Application->CreateForm(Form1);
        Form1->ShowAndLoad();
        for (size_t round = 0; round < counts.size(); ++round) CopyIn(shown, root, counts[round], int(round));
        DeleteFirst(shown);
        Form1->Close();
        delete Form1;
        Form1 = nullptr;
    } catch (const Exception& e) {
        std::fprintf(stderr, "live_copy: %s\n", e.Message().c_str());
        return 1;
    }
    if (!failure.empty()) {
        std::fprintf(stderr, "live_copy: %s\n", failure.c_str());
        return 1;
    }
    return 0;
}
