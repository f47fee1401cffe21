#pragma once

#include <functional>
#include <memory>

#include "base/Types.h"
#include "widgets/FolderChanges.h"

// Follows the entries of a folder the system does not report changes of by
// listing it every `interval` milliseconds on a worker thread. An entry that
// came or changed (size, time, kind) is reported once two looks in a row
// found it the same, so that a file still being written is not; one that
// went is reported at once. A folder that can no longer be opened is
// reported gone, and not looked at again. OnChanges runs on the main thread,
// from the message loop, and only when there is something to report.
class TFolderPoll {
public:
    TFolderPoll(const String& folder, int interval);
    ~TFolderPoll();
    TFolderPoll(const TFolderPoll&) = delete;
    TFolderPoll& operator=(const TFolderPoll&) = delete;

    std::function<void(const TFolderChanges& changes)> OnChanges;

private:
    class TLooks;
    std::unique_ptr<TLooks> FLooks;
};
