#pragma once

#include <exception>
#include <future>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/Streams.h"
#include "base/Types.h"
#include "catalogue/CacheFile.h"

class TJPEGImage;
class TList;
struct TInfoList;

// The thumbnails of the catalogue's records at a larger size, for a screen
// of more pixels than points. A file of cache.dat's record format, kept by
// its rules: a record stands for the catalogue record of the same name and
// time, records that stand for none are cut in one rewrite through a work
// file, new ones are appended, and a damaged record ends the file, which is
// cut back to the records before it. The file is held open, exclusively,
// while the catalogue lives.
class TScreenCatalogue {
public:
    // Opens the file, making it when there is none, and reads its records on
    // a worker thread meanwhile; the first use waits for them. A link or any
    // other kind of file than a regular one is refused (EFOpenError), and so
    // is a file another holds open.
    explicit TScreenCatalogue(const String& fileName);
    ~TScreenCatalogue();
    TScreenCatalogue(const TScreenCatalogue&) = delete;
    TScreenCatalogue& operator=(const TScreenCatalogue&) = delete;

    int Count();
    // The thumbnail that stands for the record; null when there is none, or
    // when the file could not be read.
    TJPEGImage* Find(const TInfoList& record);
    // Appends the record's ScreenJpeg, which is taken over (the record's
    // field becomes null); nothing when it has none. EWriteError when it
    // cannot be written: the file holds no part of it then. The error of a
    // file that could not be read is raised here, and by KeepFor.
    void Take(TInfoList& record);
    // Cuts the records that no record of `records` (TInfoList*) stands for,
    // a second one for the same record, and the given ones, whose
    // thumbnails turned out damaged. Nothing is written when none goes.
    void KeepFor(const TList& records, const std::vector<TJPEGImage*>& damaged = {});

private:
    // Takes in the records read; false when the file could not be read.
    bool WaitForRecords();
    void RaiseReadError();
    void Rewrite(const std::vector<bool>& keep);
    void IndexByName();

    String FFileName;
    std::future<TCacheFileContents> FReading;
    std::exception_ptr FReadError;
    std::unique_ptr<TFileStream> FStream;
    std::vector<TInfoList*> FRecords;  // in file order; owned
    std::unordered_multimap<std::string_view, TInfoList*> FByName;
};
