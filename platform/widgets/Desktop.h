#pragma once

#include "base/Types.h"

// Opens the file (an absolute path) in the desktop's default application
// for its type by starting xdg-open on its URI, without waiting for it. An opener that cannot be
// started raises Exception naming the file.
void OpenDocument(const String& fileName);

// Moves the file (an absolute path) into the desktop's trash
// ($XDG_DATA_HOME/Trash/files), with the information file in Trash/info
// that lets file managers put it back; it is never deleted. A file that cannot be
// moved there (a read-only folder, a name that is not text) raises
// Exception naming it, and is left where it is.
void MoveToTrash(const String& fileName);
