#pragma once

#include "base/Types.h"

// Where the catalogue of a folder lives: cache.dat in the folder itself when
// the folder can be written. Else cache.dat in a folder of its own, named
// after the shown folder's absolute path, under the user's cache folder
// ($XDG_CACHE_HOME/thumbview, else ~/.cache/thumbview); each such folder also
// takes the catalogue's work file. Empty when that cannot be written either.
String CatalogueFileName(const String& folder);

// A fresh private folder under $TMPDIR (else /tmp) for a catalogue that
// lasts one run, and its removal with the catalogue files in it.
String MakeRunFolder();
void RemoveRunFolder(const String& folder);
