#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "base/DateTime.h"
#include "base/Types.h"

// Files of one folder whose records are to be made, in list order: their
// names at once, and, once they are described, whether each is still there
// and its listed time.
class TListedFiles {
public:
    virtual ~TListedFiles() = default;
    virtual const String& Folder() const = 0;
    virtual size_t Count() const = 0;
    virtual const String& Name(size_t index) const = 0;
    // The files before this one are described; asked from any thread.
    virtual size_t Described() const = 0;
    // Of a described file.
    virtual bool Present(size_t index) const = 0;
    virtual TDateTime Time(size_t index) const = 0;
};

// Files described already: names with their listed times.
class TDescribedFiles : public TListedFiles {
public:
    TDescribedFiles(String folder, std::vector<String> names, std::vector<TDateTime> times)
        : FFolder(std::move(folder)), FNames(std::move(names)), FTimes(std::move(times))
    {
    }
    const String& Folder() const override { return FFolder; }
    size_t Count() const override { return FNames.size(); }
    const String& Name(size_t index) const override { return FNames[index]; }
    size_t Described() const override { return FNames.size(); }
    bool Present(size_t) const override { return true; }
    TDateTime Time(size_t index) const override { return FTimes[index]; }

private:
    String FFolder;
    std::vector<String> FNames;
    std::vector<TDateTime> FTimes;
};
