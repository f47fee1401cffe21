// A main for a fuzz target without libFuzzer: runs LLVMFuzzerTestOneInput
// once on each file given, and on each file of each folder given, in name
// order. A folder without files fails, so that a replay of kept inputs
// cannot pass by finding none. Built with the test build, so that the kept
// inputs of tests/regressions go through the fuzz targets themselves under
// the sanitizers of that build.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool IsFolder(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The files of a folder, by full name, sorted; none when it cannot be read.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> files;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') files.push_back(folder + "/" + entry->d_name);
        closedir(dir);
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool Run(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return false;
    }
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::fprintf(stderr, "Running: %s (%zu bytes)\n", file.c_str(), bytes.size());
    // A copy of exactly the file's size (and never a null pointer, even for
    // no bytes), so that a read past the input's end is the sanitizer's
    // finding, as under libFuzzer.
    const std::unique_ptr<uint8_t[]> input(new uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), input.get());
    LLVMFuzzerTestOneInput(input.get(), bytes.size());
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    LLVMFuzzerInitialize(&argc, &argv);
    bool allRead = argc > 1;
    for (int i = 1; i < argc; ++i) {
        const std::string path = argv[i];
        if (!IsFolder(path)) {
            allRead = Run(path) && allRead;
            continue;
        }
        const std::vector<std::string> files = FilesIn(path);
        if (files.empty()) {
            std::fprintf(stderr, "no files in %s\n", path.c_str());
            allRead = false;
        }
        for (const std::string& file : files) allRead = Run(file) && allRead;
    }
    return allRead ? 0 : 1;
}
