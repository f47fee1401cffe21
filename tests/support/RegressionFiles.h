#pragma once

// The inputs kept under tests/regressions/<reader>/, for the regression test
// of each reader. THUMBVIEW_TESTDATA is <repo>/tests/data.

#include <dirent.h>

#include <algorithm>
#include <vector>

#include "base/Types.h"

// The folder of one reader's kept inputs.
inline String RegressionFolder(const String& reader) { return String(THUMBVIEW_TESTDATA "/../regressions/") + reader; }

// The full names of the files in that folder, sorted; none when it is missing.
inline std::vector<String> RegressionFiles(const String& reader)
{
    const String folder = RegressionFolder(reader);
    std::vector<String> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') names.push_back(folder + "/" + entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}
