// Writes the benchmarks' photo-like pictures into a folder, for runs of
// other programs on the same files (compare-vips).
//   write_corpus FOLDER jpeg|png|bmp COUNT WIDTH HEIGHT

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../BenchCorpus.h"
#include "base/Exceptions.h"

int main(int argc, char** argv)
{
    const char* const formats[] = {"jpeg", "png", "bmp"};
    int format = -1;
    for (int i = 0; argc == 6 && i < 3; ++i)
        if (std::strcmp(argv[2], formats[i]) == 0) format = i;
    if (format < 0) {
        std::fprintf(stderr, "usage: write_corpus FOLDER jpeg|png|bmp COUNT WIDTH HEIGHT\n");
        return 2;
    }
    try {
        WriteCorpus(argv[1], "photo", TCorpusFormat(format), std::atoi(argv[3]), std::atoi(argv[4]),
                    std::atoi(argv[5]));
    } catch (const Exception& e) {
        std::fprintf(stderr, "write_corpus: %s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}
