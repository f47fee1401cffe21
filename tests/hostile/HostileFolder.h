#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/SysUtils.h"
#include "base/Types.h"
#include "catalogue/ThumbnailPipeline.h"
#include "tests/support/FileBytes.h"
#include "tests/support/MemoryLimit.h"

// A folder nobody vetted: every public test file (flattened, names kept
// unique), truncated and byte-flipped copies of a sample of the images,
// empty files, contents under another format's extension, a folder named
// like an image, a name that is not UTF-8, a link to an image outside the
// folder, a link to a folder outside it and a dangling link, a named pipe, a
// socket and links to devices named like images, and images dated long
// before 1980 and after 2107.
struct THostileFolder {
    // Path below the test data of each copied file, by its name in the folder.
    std::map<String, String> Originals;
    std::vector<String> ZeroLength;
    // Named like images, never readable as one.
    std::vector<String> Unreadable = {"x.jpg",      "outside-folder.png", "dangling.jpg",  "pipe.jpg",
                                      "socket.png", "zero-device.bmp",    "tty-device.jpg"};
    // Readable, under odd names, through a link or with odd dates.
    std::vector<String> OddButGood = {"latin1-\xE9\xFF\xFE.bmp", "outside-file.bmp"};
};

inline THostileFolder MakeHostileFolder(const String& folder, const String& testData)
{
    namespace fs = std::filesystem;
    const auto path = [&](const String& name) { return folder + "/" + name; };
    const auto write = [&](const String& name, const std::vector<char>& bytes) { WriteFileBytes(path(name), bytes); };
    const auto isImage = [](const String& name) {
        const String ext = LowerCase(ExtractFileExt(name));
        return ext == ".bmp" || ext == ".jpg" || ext == ".jpeg" || ext == ".png" || ext == ".emf";
    };

    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(testData))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    if (files.size() < 500) throw std::runtime_error("test images missing at " + testData);

    THostileFolder made;
    int sample = 0;
    for (const fs::path& file : files) {
        const String relative = fs::relative(file, testData).string();
        String name = relative;
        std::replace(name.begin(), name.end(), '/', '_');
        fs::copy_file(file, path(name));
        made.Originals[name] = relative;
        if (!isImage(name) || ++sample % 9 != 0) continue;

        // Damaged copies keep the extension, so the scan lists them.
        const auto bytes = ReadFileBytes<std::vector<char>>(file.string());
        const String ext = ExtractFileExt(name);
        const String stem = name.substr(0, name.size() - ext.size());
        for (size_t length : {size_t(8), size_t(64), bytes.size() / 2, bytes.size() - 1})
            if (length < bytes.size())
                write(stem + "-cut" + IntToStr(int(length)) + ext, {bytes.begin(), bytes.begin() + long(length)});
        std::vector<char> flipped = bytes;
        for (size_t i = 0; i < 12 && !flipped.empty(); ++i) flipped[(i * 7919 + 13) % flipped.size()] ^= char(0xFF);
        write(stem + "-flipped" + ext, flipped);
    }

    for (const char* name : {"empty.bmp", "empty.jpg", "empty.jpeg", "empty.png", "empty.emf"}) {
        write(name, {});
        made.ZeroLength.push_back(name);
    }
    const String png = testData + "/pngsuite/basn2c08.png", bmp = testData + "/bmpsuite/g/rgb24.bmp";
    fs::copy_file(png, path("png-content.jpg"));
    fs::copy_file(png, path("png-content.bmp"));
    fs::copy_file(bmp, path("bmp-content.png"));
    fs::copy_file(bmp, path("bmp-content.emf"));
    fs::create_directory(path("x.jpg"));
    fs::copy_file(bmp, path("x.jpg/inside.bmp"));
    fs::copy_file(bmp, path(made.OddButGood[0]));
    fs::create_symlink(bmp, path("outside-file.bmp"));
    fs::create_directory_symlink("/", path("outside-folder.png"));
    fs::create_symlink("/nonexistent/picture.jpg", path("dangling.jpg"));

    // Opening these for reading would wait for a writer or read forever.
    if (mkfifo(path("pipe.jpg").c_str(), 0644) != 0) throw std::runtime_error("cannot make a named pipe");
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const String socketPath = path("socket.png");
    if (socket < 0 || socketPath.size() >= sizeof(address.sun_path))
        throw std::runtime_error("cannot make a socket at " + socketPath);
    socketPath.copy(address.sun_path, socketPath.size());
    if (bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        throw std::runtime_error("cannot bind a socket to " + socketPath);
    close(socket);  // the file stays
    fs::create_symlink("/dev/zero", path("zero-device.bmp"));
    fs::create_symlink("/dev/tty", path("tty-device.jpg"));

    // File times that the packed DOS date cannot hold; the year 10000 only
    // where the file system keeps it.
    const struct {
        const char* Name;
        time_t Seconds;
    } dated[] = {{"dated-1970.bmp", 1},
                 {"dated-1975.bmp", 157766400},
                 {"dated-2108.bmp", 4354819200},
                 {"dated-10000.bmp", 253402300800}};
    for (const auto& d : dated) {
        fs::copy_file(bmp, path(d.Name));
        const timespec times[2] = {{d.Seconds, 0}, {d.Seconds, 0}};
        if (utimensat(AT_FDCWD, path(d.Name).c_str(), times, 0) == 0)
            made.OddButGood.push_back(d.Name);
        else if (d.Seconds < 253402300800)
            throw std::runtime_error(String("cannot date ") + d.Name);
    }
    return made;
}

// A sweep over the folder must stay under 1 GiB of memory at its peak.
constexpr long SweepPeakLimitKB = 1024 * 1024;

// The address space a sweep may add: the 1 GiB it may use, and for each
// worker the stack and the malloc arena it reserves without using them.
inline int64_t SweepHeadroom()
{
    const int64_t workers = ThumbnailWorkers > 0 ? ThumbnailWorkers : std::thread::hardware_concurrency();
    return 1024 * MiB + workers * (8 + 64) * MiB;
}

// The sweep's peak memory, and no allocation refused under `limit`; where
// memory is not bounded (see MemoryLimit.h) the peak is only shown.
inline void ExpectSweepWithinMemory(const TAddressSpaceLimit& limit)
{
    const long peakKB = PeakMemoryKB();
    std::cout << "peak memory of the sweep: " << peakKB / 1024 << " MiB\n";
    if (!MemoryIsBounded) {
        std::cout << "memory is not checked in a sanitizer build\n";
        return;
    }
    EXPECT_EQ(limit.Refused(), 0) << "allocations refused under the address-space limit";
    EXPECT_LT(peakKB, SweepPeakLimitKB);
}
