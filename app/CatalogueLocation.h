#pragma once

#include "base/Types.h"

// Where the catalogue of a folder lives: cache.dat in the folder itself when
// the folder can be written and its cache.dat is a regular file that can be
// read and written, or is not there yet. Else cache.dat in a folder of its
// own, named after the shown folder's absolute path, under the user's cache
// folder ($XDG_CACHE_HOME/thumbview, else ~/.cache/thumbview); each such
// folder also takes the catalogue's work file. A cache.dat in the folder
// that is a link or not a regular file is left as it is. Empty when the
// user's cache cannot be written either.
String CatalogueFileName(const String& folder);

// The catalogue of a folder's thumbnails of thumbSize pixels for a screen
// of more pixels than points: thumbs-<thumbSize>.dat in the folder under the
// user's cache that a catalogue kept away from the folder has, whether or
// not the folder keeps its own. Empty when the user's cache cannot be
// written.
String ScreenCatalogueFileName(const String& folder, int thumbSize);

// Creates the catalogue file, which must not exist yet. One kept away from
// the folder starts with the whole records of the folder's own cache.dat,
// when that is a regular file that can be read, so that no thumbnail is
// made twice.
void CreateCatalogue(const String& fileName, const String& folder);  // EFCreateError

// A fresh private folder under $TMPDIR (else /tmp) for a catalogue that
// lasts one run, and its removal with the catalogue files in it.
String MakeRunFolder();
void RemoveRunFolder(const String& folder);
