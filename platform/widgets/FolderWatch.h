#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "base/Types.h"

// What a folder watch saw in one quiet spell: the names of the entries that
// came, went or changed (each once, in the order first seen), or that any
// entry may have (the system dropped notifications), or that the folder
// itself went (deleted, moved, unmounted).
struct TFolderChanges {
    std::vector<String> Names;
    bool Overflowed = false;
    bool FolderGone = false;
};

// Watches the entries of one folder, not its subfolders, through the
// system's notifications: a file closed after it was written, moved in or
// out, deleted, or whose time or permissions changed. A file still being
// written is not reported until it is closed. The changes are gathered until
// the folder has been quiet for `settle` milliseconds, then handed to
// OnChanges on the main thread, from the message loop. A folder that cannot
// be watched (the user's limit of watches, a file system without
// notifications) leaves Watching false and never calls OnChanges.
class TFolderWatch {
public:
    explicit TFolderWatch(const String& folder, int settle = 200);
    ~TFolderWatch();
    TFolderWatch(const TFolderWatch&) = delete;
    TFolderWatch& operator=(const TFolderWatch&) = delete;

    bool Watching() const;
    // Why the folder is not watched, in words for the user; empty when it is.
    const String& Problem() const;

    std::function<void(const TFolderChanges& changes)> OnChanges;

private:
    class TNotifications;
    std::unique_ptr<TNotifications> FNotifications;
};
