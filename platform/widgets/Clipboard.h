#pragma once

#include <vector>

#include "base/Types.h"

// Puts files (absolute paths) on the desktop's clipboard as file managers
// and text fields take them: text/uri-list (file URIs, one a line),
// x-special/gnome-copied-files ("copy", then the URIs) and the paths as
// plain text, one a line. The URIs carry every byte of a name.
void CopyFilesToClipboard(const std::vector<String>& paths);
