#pragma once

#include <unordered_set>
#include <vector>

#include "base/DateTime.h"
#include "base/Types.h"

struct TInfoList;

// What changes seen in the folder of the latest scan mean for the catalogue,
// by the rules a load follows: a record of ThumbList whose file went, or
// whose file's listed time is no longer the record's, is stale; an image
// file the scan would list and that no record matches is new.
struct TCatalogueChanges {
    std::vector<TInfoList*> Stale;
    std::vector<String> Names;  // the new files, sorted as a scan sorts them
    std::vector<TDateTime> Times;
};

// Among the named entries of FolderPath only; none when it cannot be
// opened. The records of the written ones are stale whatever their time: the
// file may have been written again within the second it was dated.
TCatalogueChanges ChangesAmong(const std::vector<String>& names, const std::unordered_set<String>& written);
// Over the whole of FolderPath; false when it cannot be listed.
bool ChangesInFolder(TCatalogueChanges& changes);
