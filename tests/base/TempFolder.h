#pragma once

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <stdexcept>
#include <unistd.h>

#include "base/Types.h"

// A fresh folder for one test, removed with everything in it afterwards.
class TempFolder {
public:
    TempFolder() : TempFolder(DefaultParent()) {}
    // In the given folder instead of the usual one.
    explicit TempFolder(const String& parent)
    {
        String pattern = parent + "/base_tests.XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        FPath = pattern;
    }
    ~TempFolder()
    {
        nftw(FPath.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder with a trailing separator.
    String Path() const { return FPath + "/"; }
    String operator/(const String& name) const { return FPath + "/" + name; }

private:
    static String DefaultParent()
    {
        const char* tmp = std::getenv("TMPDIR");
        return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    }
    static int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
    {
        remove(path);
        return 0;
    }
    String FPath;
};
