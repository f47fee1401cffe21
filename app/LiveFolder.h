#pragma once

#include <memory>
#include <unordered_set>
#include <vector>

#include "base/Types.h"
#include "catalogue/NewRecords.h"
#include "widgets/FolderWatch.h"
#include "widgets/MainThreadSignal.h"

// The main window's following of its folder: the watch, the changes not
// applied yet, and the thumbnails of new files being made.
struct TLiveFolder {
    explicit TLiveFolder(const String& folder);
    // The records go first: their workers raise Made.
    ~TLiveFolder();

    TFolderWatch Watch;
    std::vector<String> Pending;
    std::unordered_set<String> PendingNames;
    bool WholeFolder = false;  // notifications were lost: compare it all
    std::unique_ptr<TMainThreadSignal> Made;
    std::unique_ptr<TNewRecords> Records;
    std::unordered_set<String> Making;  // the names of Records
};
