#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "base/Types.h"
#include "catalogue/ThumbnailMaker.h"

// How many threads make the thumbnails of a build or an append; 0 means one
// per core.
extern int ThumbnailWorkers;

// Makes the thumbnails of a list of files on worker threads. The workers go
// through the list in order, at most a few files ahead of the first file not
// taken yet, except that the files of a preferred range (those in view) are
// made first, wherever they lie. The caller takes each file once, in list
// order (Next) or as it is made (Made, Take). Files that must be made on the
// main thread (metafiles) are made there, when they are taken. Destroying
// the pipeline drops the thumbnails not taken yet and waits for no worker
// longer than the file it is making.
class TThumbnailPipeline {
public:
    // Call it on the main thread. The names are opened as they stand: give
    // full paths, since the current directory may change meanwhile. The
    // sizes are TThumbnailMaker's. A given onMade is called on the worker's
    // thread each time a file is made.
    TThumbnailPipeline(std::vector<String> fileNames, int thumbSize, int screenSize,
                       std::function<void()> onMade = nullptr);
    ~TThumbnailPipeline();
    TThumbnailPipeline(const TThumbnailPipeline&) = delete;
    TThumbnailPipeline& operator=(const TThumbnailPipeline&) = delete;

    // The files in [first, last) are made before the others not begun yet;
    // an empty range prefers none.
    void Prefer(size_t first, size_t last);
    // A file made and not taken yet, in the order they were made; none when
    // none is.
    std::optional<size_t> Made();
    // The thumbnail of file `index`, once Made gave it; the error that making
    // it raised is raised here instead.
    TThumbnail Take(size_t index);
    // Waits for the first file not taken yet and takes it.
    TThumbnail Next();

private:
    struct TQueue;

    // Lets each worker finish its file, then joins them all.
    void Stop();

    std::unique_ptr<TQueue> FQueue;
    std::vector<std::unique_ptr<TThumbnailMaker>> FMakers;  // one per worker, then the main thread's
    std::vector<std::thread> FWorkers;
};
