#include "widgets/FolderWatch.h"

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <linux/magic.h>
#include <set>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "widgets/Application.h"
#include "widgets/FolderPoll.h"

namespace {

// IN_MODIFY only marks a file as being written: it is reported at its close.
// IN_CREATE is reported for links only: a file created to be written comes
// at its close.
constexpr uint32_t EntryEvents =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ATTRIB | IN_MODIFY | IN_CREATE;
constexpr uint32_t FolderEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;

// File systems whose notifications cover only this machine's own changes.
constexpr long CifsMagic = 0xFF534D42;
constexpr long Smb2Magic = 0xFE534D42;
constexpr long FuseMagic = 0x65735546;
constexpr long CephMagic = 0x00C36400;

// Why the system's notifications of the folder cannot be trusted; empty
// when they can.
String NotificationGap(const String& folder)
{
    struct statfs fs;
    if (statfs(folder.c_str(), &fs) != 0) return {};
    switch (static_cast<long>(fs.f_type)) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case CifsMagic:
    case Smb2Magic:
    case CephMagic: return "The folder is on a network file system, which does not report other machines' changes.";
    case FuseMagic: return "The folder is on a user-space file system, which may not report its changes.";
    default: return {};
    }
}

String WatchError(int error)
{
    if (error == ENOSPC || error == EMFILE) return "too many folders watched";
    return SysErrorMessage(error);
}

}  // namespace

// The inotify descriptor, read as the loop sees it readable; the timer of
// the gathering; what was gathered since the last hand-over.
class TFolderWatch::TNotifications {
public:
    TNotifications(TFolderWatch* owner, const String& folder, int descriptor, int settle)
        : FOwner(owner), FFolder(folder), FDescriptor(descriptor)
    {
        FReadable = std::make_unique<QSocketNotifier>(FDescriptor, QSocketNotifier::Read);
        QObject::connect(FReadable.get(), &QSocketNotifier::activated, [this] { Read(); });
        FGathering.setSingleShot(true);
        FGathering.setInterval(settle);
        QObject::connect(&FGathering, &QTimer::timeout, [this] { HandOver(); });
    }

    ~TNotifications()
    {
        FReadable.reset();
        close(FDescriptor);
    }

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
        // From the first change, not the last: a long burst is handed over
        // in parts as it goes.
        const bool gathered = !FChanges.Names.empty() || FChanges.Overflowed || FChanges.FolderGone;
        if (gathered && !FGathering.isActive()) FGathering.start();
    }

    void Take(const inotify_event& event)
    {
        if (event.mask & IN_Q_OVERFLOW) FChanges.Overflowed = true;
        if (event.mask & (FolderEvents | IN_IGNORED)) FChanges.FolderGone = true;
        if (event.len == 0 || (event.mask & EntryEvents) == 0) return;
        const String name(event.name, strnlen(event.name, event.len));
        if (event.mask & IN_MODIFY) {
            FWriting.insert(name);
            return;
        }
        if ((event.mask & IN_CREATE) && !IsLink(name)) return;
        if (event.mask & (IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM)) FWriting.erase(name);
        if (FSeen.insert(name).second) FChanges.Names.push_back(name);
        if ((event.mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) && FWritten.insert(name).second)
            FChanges.Written.push_back(name);
    }

    // A symbolic link, or another name of a file that exists already: whole
    // when it is made.
    bool IsLink(const String& name) const
    {
        struct stat entry;
        if (lstat((FFolder + "/" + name).c_str(), &entry) != 0) return false;
        return S_ISLNK(entry.st_mode) || (S_ISREG(entry.st_mode) && entry.st_nlink > 1);
    }

    void HandOver()
    {
        TFolderChanges changes;
        std::swap(changes, FChanges);
        FSeen.clear();
        FWritten.clear();
        // Its close brings it back.
        const auto writing = [this](const String& name) { return FWriting.count(name) != 0; };
        for (std::vector<String>* names : {&changes.Names, &changes.Written})
            names->erase(std::remove_if(names->begin(), names->end(), writing), names->end());
        if (changes.FolderGone) FReadable->setEnabled(false);
        if (changes.Names.empty() && !changes.Overflowed && !changes.FolderGone) return;
        if (FOwner->OnChanges) Application->CallHandler(nullptr, [&] { FOwner->OnChanges(changes); });
    }

    TFolderWatch* FOwner;
    const String FFolder;
    int FDescriptor;
    std::unique_ptr<QSocketNotifier> FReadable;
    QTimer FGathering;
    TFolderChanges FChanges;
    std::set<String> FSeen;
    std::set<String> FWritten;
    std::set<String> FWriting;  // written since their last close
};

TFolderWatch::TFolderWatch(const String& folder, int settle, int pollInterval)
{
    Application->Initialize();
    FProblem = NotificationGap(folder);
    if (FProblem.empty()) {
        const int descriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (descriptor < 0) {
            FProblem = WatchError(errno);
        } else if (inotify_add_watch(descriptor, folder.c_str(), EntryEvents | FolderEvents | IN_ONLYDIR) < 0) {
            FProblem = WatchError(errno);
            close(descriptor);
        } else {
            FNotifications = std::make_unique<TNotifications>(this, folder, descriptor, settle);
            return;
        }
    }
    FPoll = std::make_unique<TFolderPoll>(folder, pollInterval);
    FPoll->OnChanges = [this](const TFolderChanges& changes) {
        if (OnChanges) OnChanges(changes);
    };
}

TFolderWatch::~TFolderWatch() = default;

bool TFolderWatch::Watching() const { return FNotifications != nullptr; }

const String& TFolderWatch::Problem() const { return FProblem; }
