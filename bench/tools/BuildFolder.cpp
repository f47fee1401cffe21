// Builds the catalogue of a folder from nothing, as a load without a cache
// does, and prints the files listed, the records made (a file whose
// thumbnail cannot be made gets none), how fast and how much memory the
// process took at most: for runs side by side with other thumbnailers
// (compare-vips checks the counts). cache.dat goes to a temporary folder,
// so the image folder is left as it was.
//   build_folder FOLDER [WORKERS]      (WORKERS 0 or none: one per core)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

#include "../BenchCorpus.h"
#include "base/Exceptions.h"
#include "base/Lists.h"
#include "catalogue/FolderScan.h"
#include "catalogue/ThumbCache.h"
#include "catalogue/ThumbnailPipeline.h"

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: build_folder FOLDER [WORKERS]\n");
        return 2;
    }
    ThumbnailWorkers = argc == 3 ? std::atoi(argv[2]) : 0;
    try {
        TTempFolder cacheFolder;
        TCatalogueSession session(cacheFolder);
        ScanFolder(argv[1]);
        const auto start = std::chrono::steady_clock::now();
        BuildCache();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        struct rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("%d files, %d records, %.3f s, %.1f images/s, peak %ld MB\n", FolderFiles->Count(),
                    ThumbList->Count(), seconds, FolderFiles->Count() / seconds, usage.ru_maxrss / 1024);
    } catch (const Exception& e) {
        std::fprintf(stderr, "build_folder: %s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}
