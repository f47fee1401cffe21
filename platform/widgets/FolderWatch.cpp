#include "widgets/FolderWatch.h"

#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <set>
#include <sys/inotify.h>
#include <unistd.h>

#include "base/Exceptions.h"
#include "widgets/Application.h"

namespace {

constexpr uint32_t EntryEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ATTRIB;
constexpr uint32_t FolderEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;

}  // namespace

// The inotify descriptor, read as the loop sees it readable; the quiet-spell
// timer; what was gathered since the last hand-over.
class TFolderWatch::TNotifications {
public:
    TNotifications(TFolderWatch* owner, const String& folder, int settle) : FOwner(owner)
    {
        Application->Initialize();
        FDescriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (FDescriptor < 0) {
            FProblem = "Changes to the folder cannot be followed. " + SysErrorMessage(errno);
            return;
        }
        if (inotify_add_watch(FDescriptor, folder.c_str(), EntryEvents | FolderEvents | IN_ONLYDIR) < 0) {
            FProblem = "Changes to the folder cannot be followed. " + SysErrorMessage(errno);
            close(FDescriptor);
            FDescriptor = -1;
            return;
        }
        FReadable = std::make_unique<QSocketNotifier>(FDescriptor, QSocketNotifier::Read);
        QObject::connect(FReadable.get(), &QSocketNotifier::activated, [this] { Read(); });
        FQuiet.setSingleShot(true);
        FQuiet.setInterval(settle);
        QObject::connect(&FQuiet, &QTimer::timeout, [this] { HandOver(); });
    }

    ~TNotifications()
    {
        FReadable.reset();
        if (FDescriptor >= 0) close(FDescriptor);
    }

    bool Watching() const { return FDescriptor >= 0; }
    const String& Problem() const { return FProblem; }

private:
    void Read()
    {
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t length = read(FDescriptor, buffer, sizeof buffer);
            if (length <= 0) break;
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                Take(*event);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        if (!FChanges.Names.empty() || FChanges.Overflowed || FChanges.FolderGone) FQuiet.start();
    }

    void Take(const inotify_event& event)
    {
        if (event.mask & IN_Q_OVERFLOW) FChanges.Overflowed = true;
        if (event.mask & (FolderEvents | IN_IGNORED)) FChanges.FolderGone = true;
        if (event.len == 0 || (event.mask & EntryEvents) == 0) return;
        const String name(event.name, strnlen(event.name, event.len));
        if (FSeen.insert(name).second) FChanges.Names.push_back(name);
    }

    void HandOver()
    {
        TFolderChanges changes;
        std::swap(changes, FChanges);
        FSeen.clear();
        if (changes.FolderGone) FReadable->setEnabled(false);
        if (FOwner->OnChanges) Application->CallHandler(nullptr, [&] { FOwner->OnChanges(changes); });
    }

    TFolderWatch* FOwner;
    int FDescriptor = -1;
    String FProblem;
    std::unique_ptr<QSocketNotifier> FReadable;
    QTimer FQuiet;
    TFolderChanges FChanges;
    std::set<String> FSeen;
};

TFolderWatch::TFolderWatch(const String& folder, int settle)
    : FNotifications(std::make_unique<TNotifications>(this, folder, settle))
{
}

TFolderWatch::~TFolderWatch() = default;

bool TFolderWatch::Watching() const { return FNotifications->Watching(); }

const String& TFolderWatch::Problem() const { return FNotifications->Problem(); }
