/*
 * Wraps POSIX calls for files and folders, reporting failure mostly by false or an errno value.
 * File times are 100-nanosecond ticks since 1601-01-01 held in FILETIME; they reach a local
 * TDateTime through the local offset and calendar fields, clamped to what a date text can hold.
 * Folders are listed three ways: FindFirst, FindNext and FindClose walk one DIR stream kept in a
 * TSearchRec, filtered by mask and attributes; FindFiles lists names first and then describes them
 * through ForEachHalf; FindNamedFiles describes given names. Every description goes through
 * Describe, relative to an open folder handle.
 */
#include "base/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/Exceptions.h"
#include "base/Parallel.h"
#include "base/SysUtils.h"

bool FileExists(const String& fileName)
{
    struct stat st;
    // stat follows links, so a link to a file counts and a broken link does not.
    return stat(fileName.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const String& dirName)
{
    struct stat st;
    return stat(dirName.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool SetCurrentDir(const String& dirName) { return chdir(dirName.c_str()) == 0; }

String GetCurrentDir()
{
    std::vector<char> buffer(PATH_MAX);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return String();
        buffer.resize(buffer.size() * 2);
    }
    return String(buffer.data());
}

bool DeleteFile(const String& fileName) { return unlink(fileName.c_str()) == 0; }

bool RenameFile(const String& oldName, const String& newName)
{
    // An existing newName fails here with EEXIST, which is not among the fallback cases, so false
    // comes back and nothing is overwritten.
    if (renameat2(AT_FDCWD, oldName.c_str(), AT_FDCWD, newName.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    // File systems without the no-replace flag: a hard link fails on an
    // existing name just as atomically.
    if (link(oldName.c_str(), newName.c_str()) != 0) return false;
    unlink(oldName.c_str());
    return true;
}

bool ReplaceFile(const String& oldName, const String& newName)
{
    if (rename(oldName.c_str(), newName.c_str()) != 0) return false;
    // The new entry lives in the folder's own data, which only a sync of
    // the folder puts on the disk.
    const String folder = ExtractFilePath(newName);
    const int handle = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle >= 0) {
        // A failure to open or sync the folder leaves the result true, since the rename has
        // already happened.
        fsync(handle);
        close(handle);
    }
    return true;
}

int64_t FileSizeByName(const String& fileName)
{
    struct stat st;
    if (stat(fileName.c_str(), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

namespace {

constexpr int64_t TicksPerSecond = 10000000;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t EpochDifference = 11644473600LL;

// 9999-12-31 23:59:59, the last time a date text holds, as a file time: a
// second before 10000-01-01, which is 253402300800 seconds after 1970-01-01.
constexpr uint64_t LastTextTime = (EpochDifference + 253402300800LL - 1) * TicksPerSecond;

// Times before 1601 are held at the earliest file time, and times past the
// largest one at that.
FILETIME FromTimespec(const timespec& ts)
{
    FILETIME result;
    const int64_t seconds = static_cast<int64_t>(ts.tv_sec);
    if (seconds < -EpochDifference) return result;
    // Tested before the multiplication so that it cannot overflow int64_t; such times become
    // INT64_MAX ticks.
    if (seconds >= INT64_MAX / TicksPerSecond - EpochDifference) {
        result.Value = INT64_MAX;
        return result;
    }
    // Nanoseconds become ticks by dividing by 100; 1970-01-01 00:00:00 gives 11644473600 *
    // 10000000 ticks.
    result.Value = static_cast<uint64_t>((seconds + EpochDifference) * TicksPerSecond + ts.tv_nsec / 100);
    return result;
}

}  // namespace

bool FileTimeToLocalFileTime(const FILETIME& utc, FILETIME& local)
{
    if (utc.Value > static_cast<uint64_t>(INT64_MAX)) return false;
    const int64_t ticks = static_cast<int64_t>(utc.Value);
    const time_t seconds = static_cast<time_t>(ticks / TicksPerSecond - EpochDifference);
    struct tm fields;
    // The offset is the zone's offset at that very moment, so summer time counts where the zone
    // has it.
    if (localtime_r(&seconds, &fields) == nullptr) return false;
    // tm_gmtoff is seconds east of UTC, so UTC+2 adds 72000000000 ticks; a sum below 0 or above
    // INT64_MAX fails.
    const int64_t offset = static_cast<int64_t>(fields.tm_gmtoff) * TicksPerSecond;
    if ((offset < 0 && ticks < -offset) || (offset > 0 && ticks > INT64_MAX - offset)) return false;
    local.Value = static_cast<uint64_t>(ticks + offset);
    return true;
}

bool FileTimeToSystemTime(const FILETIME& fileTime, SYSTEMTIME& systemTime)
{
    if (fileTime.Value > static_cast<uint64_t>(INT64_MAX)) return false;
    const int64_t ticks = static_cast<int64_t>(fileTime.Value);
    const int64_t days = ticks / (TicksPerSecond * 86400);
    const int64_t msOfDay = ticks % (TicksPerSecond * 86400) / 10000;

    // Civil date from a day count (days since 0000-03-01 based eras).
    const int64_t z = days - 134774 + 719468;  // days since 1970-01-01, shifted
    // 134774 is the day count from 1601-01-01 to 1970-01-01, so z counts days from 0000-03-01 and
    // is never negative, which lets era use plain division. Worked: ticks 0 give z 584694, era 4,
    // dayOfEra 306, mp 10, day 1, month 1 and year 1601.
    const int64_t era = z / 146097;
    const int64_t dayOfEra = z - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    // A later year fails with systemTime left untouched.
    if (year > 30827) return false;

    systemTime.wYear = static_cast<uint16_t>(year);
    systemTime.wMonth = static_cast<uint16_t>(month);
    systemTime.wDay = static_cast<uint16_t>(day);
    systemTime.wDayOfWeek = static_cast<uint16_t>((days + 1) % 7);  // 1601-01-01 was a Monday
    systemTime.wHour = static_cast<uint16_t>(msOfDay / 3600000);
    systemTime.wMinute = static_cast<uint16_t>(msOfDay / 60000 % 60);
    systemTime.wSecond = static_cast<uint16_t>(msOfDay / 1000 % 60);
    systemTime.wMilliseconds = static_cast<uint16_t>(msOfDay % 1000);
    return true;
}

TDateTime FileTimeToLocalDateTime(const FILETIME& utc)
{
    FILETIME local;
    // The conversion fails only where the offset carries the time past one
    // end of the file time's span.
    if (!FileTimeToLocalFileTime(utc, local)) local.Value = utc.Value > LastTextTime ? LastTextTime : 0;
    // Capped at 9999-12-31 23:59:59, so the fields always make a date EncodeDateTime accepts. A
    // time past that, or one whose offset fails above, shows as that last second; one failing
    // below shows as 1601-01-01 00:00.
    local.Value = std::min(local.Value, LastTextTime);
    SYSTEMTIME fields;
    FileTimeToSystemTime(local, fields);
    return SystemTimeToDateTime(fields);
}

namespace {

// Fills rec's description of the entry `name` of the open folder: a link is
// described by its target, a broken one by itself. False when the entry is
// gone.
bool Describe(int folder, const String& name, TSearchRec& rec)
{
    struct stat st;
    // Relative to the open folder, so that its path is not looked up again.
    if (fstatat(folder, name.c_str(), &st, 0) != 0 && fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    // A broken link is described by the link itself, which is neither folder nor regular file and
    // so counts as a system file; a size is given only for regular files.
    int attr = 0;
    if (S_ISDIR(st.st_mode))
        attr |= faDirectory;
    else if (S_ISREG(st.st_mode))
        attr |= faArchive;
    else
        attr |= faSysFile;
    if (name[0] == '.' && name != "." && name != "..") attr |= faHidden;
    if ((st.st_mode & S_IWUSR) == 0) attr |= faReadOnly;
    rec.Name = name;
    rec.Attr = attr;
    rec.Size = S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
    rec.LastWriteTime = FromTimespec(st.st_mtim);
    return true;
}

// Fills rec from the next entry that matches its mask and attributes.
int FindMatchingFile(TSearchRec& rec)
{
    DIR* dir = static_cast<DIR*>(rec.FindHandle);
    const bool matchAll = rec.Mask == "*" || rec.Mask == "*.*";
    for (;;) {
        // Cleared first, since readdir returns null both at the end and on error and only errno
        // tells them apart; the end is reported as ENOENT.
        errno = 0;
        const dirent* entry = readdir(dir);
        if (entry == nullptr) return errno != 0 ? errno : ENOENT;
        const String name = entry->d_name;
        const bool dots = name == "." || name == "..";
        if (dots && (rec.ExcludeAttr & faDirectory)) continue;
        // "*" and "*.*" both match every name, names without a dot included, without calling
        // fnmatch.
        if (!matchAll && fnmatch(rec.Mask.c_str(), name.c_str(), 0) != 0) continue;
        TSearchRec found;
        if (!Describe(dirfd(dir), name, found) || (found.Attr & rec.ExcludeAttr) != 0) continue;
        // Only the described fields are copied, so the handle, folder, mask and exclusions stay
        // for FindNext.
        rec.Name = found.Name;
        rec.Attr = found.Attr;
        rec.Size = found.Size;
        rec.LastWriteTime = found.LastWriteTime;
        return 0;
    }
}

// Closes a folder on every way out of a listing.
struct TDirCloser {
    DIR* Dir;
    ~TDirCloser() { closedir(Dir); }
};

}  // namespace

int FindFirst(const String& path, int attr, TSearchRec& rec)
{
    rec.FindHandle = nullptr;
    rec.Folder = ExtractFilePath(path);
    rec.Mask = ExtractFileName(path);
    // Only hidden, system and directory entries can be excluded, each unless attr asks for it;
    // read-only and archive never filter. E.g. attr faDirectory excludes hidden and system
    // entries.
    rec.ExcludeAttr = ~attr & (faHidden | faSysFile | faDirectory);
    DIR* dir = opendir(rec.Folder.empty() ? "." : rec.Folder.c_str());
    if (dir == nullptr) return errno;
    rec.FindHandle = dir;
    const int result = FindMatchingFile(rec);
    // On no match or an error the stream is closed at once, so FindNext then returns EBADF and
    // FindClose does nothing.
    if (result != 0) FindClose(rec);
    return result;
}

int FindNext(TSearchRec& rec)
{
    if (rec.FindHandle == nullptr) return EBADF;
    // At the folder's end this returns ENOENT and keeps the stream open until FindClose.
    return FindMatchingFile(rec);
}

TOpenFolder::TOpenFolder(const String& folder)
    : FHandle(open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
}

TOpenFolder::~TOpenFolder()
{
    if (FHandle >= 0) close(FHandle);
}

bool TOpenFolder::ReadEntries(const std::function<bool(const String& name)>& wanted,
                              std::vector<TFolderEntry>& entries) const
{
    entries.clear();
    if (FHandle < 0) return false;
    // A listing of its own, from the start, which leaves the folder's
    // handle free for the descriptions.
    const int handle = openat(FHandle, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) return false;
    // On success the stream owns handle and closedir closes it; on failure it is closed here.
    DIR* dir = fdopendir(handle);
    if (dir == nullptr) {
        close(handle);
        return false;
    }
    const TDirCloser closer{dir};
    while (const dirent* entry = readdir(dir)) {
        const String name = entry->d_name;
        if (name == "." || name == ".." || !wanted(name)) continue;
        TEntryKind kind = TEntryKind::Other;
        // The type from the listing spares a stat per entry; a link, or an entry whose file system
        // reports no type, is Unknown, since only a stat tells what it is.
        if (entry->d_type == DT_REG)
            kind = TEntryKind::RegularFile;
        else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
            kind = TEntryKind::Unknown;
        entries.push_back({name, kind});
    }
    return true;
}

bool TOpenFolder::Describe(const String& name, TSearchRec& rec) const
{
    return FHandle >= 0 && ::Describe(FHandle, name, rec);
}

bool FindFiles(const String& folder, const std::function<bool(const String& name)>& wanted,
               std::vector<TSearchRec>& found)
{
    found.clear();
    const TOpenFolder open(folder);
    std::vector<TFolderEntry> entries;
    if (!open.ReadEntries(wanted, entries)) return false;

    std::vector<TSearchRec> described(entries.size());
    // char rather than bool, because std::vector<bool> packs its values into shared bits and
    // neighbouring slots could not be written by separate calls.
    std::vector<char> present(entries.size(), 0);
    ForEachHalf(entries.size(), [&](size_t first, size_t last) {
        for (size_t i = first; i < last; ++i) present[i] = open.Describe(entries[i].Name, described[i]);
    });

    found.reserve(entries.size());
    // Entries that vanished before their description are dropped; the rest keep the listing's
    // order.
    for (size_t i = 0; i < entries.size(); ++i)
        if (present[i]) found.push_back(std::move(described[i]));
    return true;
}

void FindClose(TSearchRec& rec)
{
    if (rec.FindHandle != nullptr) {
        closedir(static_cast<DIR*>(rec.FindHandle));
        rec.FindHandle = nullptr;
    }
}

TDateTime FileGetDateTime(int handle)
{
    struct stat st;
    if (fstat(handle, &st) != 0) throw EStreamError("Cannot read the time of an open file. " + SysErrorMessage(errno));
    return FileTimeToLocalDateTime(FromTimespec(st.st_mtim));
}

bool FindNamedFiles(const String& folder, const std::vector<String>& names, std::vector<TSearchRec>& found)
{
    found.clear();
    const TOpenFolder dir(folder);
    if (!dir.IsOpen()) return false;
    for (const String& name : names) {
        TSearchRec rec;
        // An empty name or one holding a slash is skipped, so only entries directly in this folder
        // are described; names not found are left out, and found keeps the order of names.
        if (!name.empty() && name.find('/') == String::npos && dir.Describe(name, rec)) found.push_back(std::move(rec));
    }
    return true;
}
