#include "app/CatalogueLocation.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Exceptions.h"
#include "base/Streams.h"
#include "base/SysUtils.h"
#include "catalogue/CacheFile.h"

namespace {

// The base of the user's cache: an absolute $XDG_CACHE_HOME, else
// $HOME/.cache; empty without either.
String UserCacheFolder()
{
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg != nullptr && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return String(home) + "/.cache";
    return String();
}

// 64-bit FNV-1a of the path in hex, then the folder's own name in safe
// characters for people who look: "0123456789abcdef-holiday_pics".
String CatalogueFolderName(const String& folder)
{
    uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : folder) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    String tail = ExtractFileName(folder).substr(0, 40);
    for (char& c : tail) {
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                          c == '-' || c == '_';
        if (!safe) c = '_';
    }
    return String(hex) + "-" + tail;
}

// Creates path and the folders above it that are missing; true when it is
// then a folder that can be written.
bool MakeWritableFolder(const String& path)
{
    for (size_t slash = path.find('/', 1); slash != String::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0700);
    mkdir(path.c_str(), 0700);
    return access(path.c_str(), W_OK) == 0;
}

String FolderCatalogue(const String& folder) { return IncludeTrailingPathDelimiter(folder) + "cache.dat"; }

// The folder's own cache.dat can be kept there: it is a regular file (not
// a link) that can be read and written, or there is none yet; and the
// folder takes the work file that replaces it.
bool KeptInFolder(const String& folder)
{
    if (access(folder.c_str(), W_OK) != 0) return false;
    const String catalogue = FolderCatalogue(folder);
    struct stat st;
    if (lstat(catalogue.c_str(), &st) != 0) return errno == ENOENT;
    return S_ISREG(st.st_mode) && access(catalogue.c_str(), R_OK | W_OK) == 0;
}

// The folder under the user's cache for the shown folder's catalogues,
// made when missing; empty when it cannot be written.
String OwnCatalogueFolder(const String& folder)
{
    const String base = UserCacheFolder();
    if (base.empty()) return String();
    const String own = base + "/thumbview/" + CatalogueFolderName(folder);
    return MakeWritableFolder(own) ? own : String();
}

}  // namespace

String CatalogueFileName(const String& folder)
{
    if (KeptInFolder(folder)) return FolderCatalogue(folder);
    const String own = OwnCatalogueFolder(folder);
    return own.empty() ? String() : own + "/cache.dat";
}

String ScreenCatalogueFileName(const String& folder, int thumbSize)
{
    const String own = OwnCatalogueFolder(folder);
    return own.empty() ? String() : own + "/thumbs-" + IntToStr(thumbSize) + ".dat";
}

void CreateCatalogue(const String& fileName, const String& folder)
{
    TFileStream catalogue(fileName, fmCreateNew);
    const String own = FolderCatalogue(folder);
    if (own == fileName) return;
    try {
        // Its whole records only: the rest of a file that is not all
        // catalogue is never copied.
        const TCacheFileContents start = ReadCacheFile(own);
        start.Stream->SetPosition(0);
        if (start.End > 0) catalogue.CopyFrom(start.Stream.get(), start.End);
    } catch (const Exception&) {
        // None there, or none to read: the catalogue starts empty, or with
        // what was copied, whose damaged end the first load cuts off.
    }
}

String MakeRunFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    String pattern = String(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/thumbview.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw Exception("Cannot create a folder for the catalogue in " + ExtractFileDir(pattern));
    return pattern;
}

void RemoveRunFolder(const String& folder)
{
    std::remove((folder + "/cache.dat").c_str());
    std::remove((folder + "/tmp.dat").c_str());
    rmdir(folder.c_str());
}
