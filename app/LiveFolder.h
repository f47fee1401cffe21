#pragma once

#include <memory>
#include <unordered_set>
#include <vector>

#include "base/Types.h"
#include "catalogue/ListedFiles.h"
#include "catalogue/NewRecords.h"
#include "widgets/FolderWatch.h"
#include "widgets/MainThreadSignal.h"

// How often a folder whose changes the system does not report is looked at.
constexpr int FolderCheckSeconds = 3;

// The main window's following of its folder: the watch, the changes not
// applied yet, and the thumbnails of new files being made.
struct TLiveFolder {
    explicit TLiveFolder(const String& folder);
    // The records go first: their workers raise Made.
    ~TLiveFolder();

    TFolderWatch Watch;
    std::vector<String> Pending;
    std::unordered_set<String> PendingNames;
    std::unordered_set<String> PendingWritten;
    bool WholeFolder = false;  // notifications were lost: compare it all
    bool Fresh = false;        // pending changes came since they were last looked at
    bool Due = false;          // something to do once the pumps running return
    bool Gone = false;         // the folder went while a pump ran
    std::unique_ptr<TMainThreadSignal> Made;
    std::unique_ptr<TDescribedFiles> Files;  // those Records makes
    std::unique_ptr<TNewRecords> Records;
    std::unordered_set<String> Making;  // the names of Records
};
