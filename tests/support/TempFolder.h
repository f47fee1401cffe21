#pragma once

#include <cerrno>  // program_invocation_short_name
#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <stdexcept>
#include <unistd.h>

#include "base/Types.h"

// A fresh folder for one test, removed with everything in it afterwards.
// Path() has no trailing separator; Folder / "name" is a file in it. It is
// named after the test program, so that one left by a killed run tells whose
// it is.
class TempFolder {
public:
    TempFolder() : TempFolder(DefaultParent()) {}
    // In the given folder instead of the usual one.
    explicit TempFolder(const String& parent)
    {
        String pattern = parent + "/" + program_invocation_short_name + ".XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp in " + parent + " failed");
        FPath = pattern;
    }
    // Removes what it can: an entry that cannot be removed stops only its
    // own folders, never the rest. Links are removed, not followed.
    ~TempFolder() { nftw(FPath.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    String Path() const { return FPath; }
    String operator/(const String& name) const { return FPath + "/" + name; }

    // $TMPDIR, else /tmp.
    static String DefaultParent()
    {
        const char* tmp = std::getenv("TMPDIR");
        return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    }

private:
    static int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
    {
        remove(path);
        return 0;
    }
    String FPath;
};
