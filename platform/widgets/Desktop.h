#pragma once

#include "base/Types.h"

// Opens the file (an absolute path) in the desktop's default application
// for its type by starting xdg-open on its URI, without waiting for it. An opener that cannot be
// started raises Exception naming the file.
void OpenDocument(const String& fileName);
