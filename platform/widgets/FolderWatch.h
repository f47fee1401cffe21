#pragma once

#include <functional>
#include <memory>

#include "base/Types.h"
#include "widgets/FolderChanges.h"

// Watches the entries of one folder, not its subfolders: a file closed after
// it was written, moved in or out, deleted, or whose time or permissions
// changed. A file still being written is not reported until it is closed.
// The system's notifications are gathered for `settle` milliseconds from the
// first, then handed to OnChanges on the main thread, from the message loop.
// Where the system gives no notifications (the user's limit of watches, a
// network or user-space file system that does not report other machines'
// changes), the folder is looked at every `pollInterval` milliseconds
// instead (TFolderPoll), and Problem says why.
class TFolderWatch {
public:
    explicit TFolderWatch(const String& folder, int settle = 200, int pollInterval = 3000);
    ~TFolderWatch();
    TFolderWatch(const TFolderWatch&) = delete;
    TFolderWatch& operator=(const TFolderWatch&) = delete;

    // Whether the system's notifications are used; false while polling.
    bool Watching() const;
    // Why the folder is polled, in a few words for the user ("network file
    // system"); empty when it is watched.
    const String& Problem() const;

    std::function<void(const TFolderChanges& changes)> OnChanges;

private:
    class TNotifications;
    std::unique_ptr<TNotifications> FNotifications;
    std::unique_ptr<class TFolderPoll> FPoll;
    String FProblem;
};
