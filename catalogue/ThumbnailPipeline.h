#pragma once

#include <memory>
#include <thread>
#include <vector>

#include "base/Types.h"
#include "catalogue/ThumbnailMaker.h"

// How many threads make the thumbnails of a build or an append; 0 means one
// per core.
extern int ThumbnailWorkers;

// Makes the thumbnails of a list of files on worker threads, at most a few
// files ahead of the one the caller takes next, and hands them over strictly
// in list order, so that the result does not depend on the number of workers.
// Files that must be made on the main thread (metafiles) are made there, when
// they are taken. Destroying the pipeline drops the thumbnails not taken yet
// and waits for no worker longer than the file it is making.
class TThumbnailPipeline {
public:
    // Call it on the main thread. The names are opened as they stand: give
    // full paths, since the current directory may change meanwhile.
    TThumbnailPipeline(std::vector<String> fileNames, int thumbSize);
    ~TThumbnailPipeline();
    TThumbnailPipeline(const TThumbnailPipeline&) = delete;
    TThumbnailPipeline& operator=(const TThumbnailPipeline&) = delete;

    // The thumbnail of the next file of the list; the error that making it
    // raised is raised here instead. At most once per file.
    TThumbnail Next();

private:
    struct TQueue;

    // Lets each worker finish its file, then joins them all.
    void Stop();

    std::unique_ptr<TQueue> FQueue;
    std::vector<std::unique_ptr<TThumbnailMaker>> FMakers;  // one per worker, then the main thread's
    std::vector<std::thread> FWorkers;
};
