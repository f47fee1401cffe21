#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "base/DateTime.h"
#include "base/Types.h"
#include "catalogue/ThumbnailMaker.h"

class TListedFiles;
class TThumbnailPipeline;
struct TInfoList;

// The records of files the catalogue lacks: made on worker threads in any
// order, those asked for first, and appended to ThumbList and cache.dat in
// list order, so that the catalogue's bytes never depend on the order they
// were made in. A file whose thumbnail cannot be made gets no record, and
// so does a file the listing finds gone. A record waits for its file's
// description, which gives its time.
class TNewRecords {
public:
    // The files of a listing, which must outlive this. A given onMade is
    // called on a worker's thread each time a file is made.
    explicit TNewRecords(const TListedFiles& listing, std::function<void()> onMade = nullptr);
    // Frees the records made and not appended.
    ~TNewRecords();
    TNewRecords(const TNewRecords&) = delete;
    TNewRecords& operator=(const TNewRecords&) = delete;

    size_t Count() const { return FRecords.size(); }
    const String& Name(size_t index) const;
    // The files in [first, last) are made before the others, while the
    // records held back for the files before them are few enough.
    void Prefer(size_t first, size_t last);
    // Takes in the files made since the last call, and those made before
    // whose description has come since, and returns their indexes, in the
    // order their records were made.
    std::vector<size_t> TakeMade();
    bool IsMade(size_t index) const { return FMade[index]; }
    // A made file's record, owned here until appended, then by ThumbList;
    // null when its thumbnail could not be made or its file is gone.
    TInfoList* Record(size_t index) const { return FRecords[index]; }
    // Appends the made records in list order at CacheStream's position (open
    // read/write at the end of cache.dat), up to the first file not made
    // yet. A record that cannot be written ends it with EWriteError, its
    // file passed without a record (AppendRecord).
    void AppendMade();
    // The files before this one are appended or passed.
    size_t Appended() const { return FNext; }
    bool Finished() const { return FNext == Count(); }

private:
    // Makes the record of a described file from its thumbnail, or none.
    void MakeRecord(size_t index, const TThumbnail* thumbnail);

    const TListedFiles& FListing;
    std::vector<TInfoList*> FRecords;
    std::vector<bool> FMade;
    // Thumbnails made before their file was described, by file.
    std::map<size_t, TThumbnail> FUndescribed;
    size_t FNext = 0;
    size_t FHeld = 0;  // made at FNext or after, described or not
    std::unique_ptr<TThumbnailPipeline> FPipeline;
};
