#pragma once

#include <memory>
#include <vector>

#include "base/Types.h"

class TBitmap;

// A 24-bit picture that compresses like a photograph: smooth gradients,
// noise and a few shapes. The same seed gives the same pixels.
std::unique_ptr<TBitmap> PhotoBitmap(int width, int height, unsigned seed);

enum class TCorpusFormat { Jpeg, Png, Bmp };

// A temporary folder that is removed with everything in it.
class TTempFolder {
public:
    TTempFolder();
    ~TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const String& Path() const { return FPath; }
    String PathOf(const String& name) const { return FPath + "/" + name; }

private:
    String FPath;
};

// Writes `count` pictures of one format and size, named "<prefix>NNNNN.<ext>",
// each last written at a fixed time one second after the one before.
// Returns their names.
std::vector<String> WriteCorpus(const String& folder, const String& prefix, TCorpusFormat format, int count, int width,
                                int height);
std::vector<String> WriteCorpus(const TTempFolder& folder, const String& prefix, TCorpusFormat format, int count,
                                int width, int height);

// The fixed time the corpus files are dated from, in seconds since the epoch.
constexpr long CorpusBaseTime = 1622541600;  // 2021-06-01 10:00 UTC

void SetFileTime(const String& path, long seconds);

// The catalogue's globals for one folder, with cache.dat in it; released
// again at the end.
class TCatalogueSession {
public:
    explicit TCatalogueSession(const TTempFolder& folder);
    ~TCatalogueSession();
    TCatalogueSession(const TCatalogueSession&) = delete;
    TCatalogueSession& operator=(const TCatalogueSession&) = delete;
};
