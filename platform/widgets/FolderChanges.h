#pragma once

#include <vector>

#include "base/Types.h"

// What was seen of a folder in one hand-over: the names of the entries that
// came, went or changed (each once, in the order first seen), or that any
// entry may have (the system dropped notifications), or that the folder
// itself went (deleted, moved, unmounted).
struct TFolderChanges {
    std::vector<String> Names;
    bool Overflowed = false;
    bool FolderGone = false;
};
