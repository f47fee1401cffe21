#pragma once

#include <vector>

#include "base/Types.h"

// What was seen of a folder in one hand-over: the names of the entries that
// came, went or changed (each once, in the order first seen), or that any
// entry may have (the system dropped notifications), or that the folder
// itself went (deleted, moved, unmounted).
struct TFolderChanges {
    std::vector<String> Names;
    // Those of Names whose content was written (closed after writing, or
    // moved in), whether or not their time changed: a time is kept to the
    // second, and a file can be written twice within one.
    std::vector<String> Written;
    bool Overflowed = false;
    bool FolderGone = false;
};
