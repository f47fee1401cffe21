#pragma once

// The thumbnail catalogue as the main window uses it, from the bottom up:
// records and cache.dat, the folder scan, thumbnail making, and keeping
// cache.dat in step with the folder, or making it anew as the grid shows.
#include "catalogue/CacheFile.h"
#include "catalogue/CacheRecord.h"
#include "catalogue/CacheSync.h"
#include "catalogue/FolderScan.h"
#include "catalogue/NewRecords.h"
#include "catalogue/Thumbnails.h"
