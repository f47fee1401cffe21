#pragma once

#include "base/Types.h"

// The folder the viewer shows: the one named by the first command-line
// argument, as an absolute path, else the executable's own folder. Raises
// Exception naming the folder when it does not exist, is not a folder or
// cannot be read.
String FolderFromCommandLine();
