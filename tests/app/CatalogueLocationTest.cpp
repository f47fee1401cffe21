/*
 * Checks where CatalogueFileName puts a folder's catalogue, case by case. Each TPlaceCase says
 * what stands at the shown folder's cache.dat and whether the folder may be written. SetUp points
 * XDG_CACHE_HOME at a fresh user cache under a temporary root. The call runs in a forked child as
 * another user, so that permission bits apply even when the tests run as root. The result is then
 * checked: the path it returned, the catalogue's bytes and the untouched entry in the folder.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/CatalogueLocation.h"
#include "base/Exceptions.h"
#include "base/FileSystem.h"
#include "base/SysUtils.h"
#include "graphics/Bitmap.h"
#include "tests/support/CacheRecords.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/PaintedBitmap.h"
#include "tests/support/TempFolder.h"

namespace {

// Two whole records, as a viewer wrote them.
TBytes SomeCatalogue()
{
    // The picture is 12 x 8, red on the left half and blue on the right.
    const std::unique_ptr<TBitmap> picture = MakeBitmap(12, 8, [](int x, int) { return x < 6 ? clRed : clBlue; });
    TRawRecord a{"a.bmp", JpegFileBytes(picture.get()), 1, 44000.5};
    TRawRecord b{"b.bmp", JpegFileBytes(picture.get()), 2, 44001.5};
    // The bytes are later compared whole, so a copy in the user cache must match them exactly.
    return JoinRecords({a, b});
}

// What stands at the name cache.dat in the shown folder.
enum class TAtCacheDat { Nothing, File, ReadOnlyFile, FileWithJunk, LinkToACatalogue, Folder };

struct TPlaceCase {
    const char* Name;
    bool FolderWritable;
    TAtCacheDat At;
    bool InFolder;              // else in the user's cache
    bool StartsFromTheFolders;  // the records of the folder's cache.dat
};

// gtest prints a parameter through PrintTo, so a failure names the case.
void PrintTo(const TPlaceCase& c, std::ostream* os) { *os << c.Name; }

// Runs body as a user other than the files' owner when the tests run as
// root (who may write any file), else as this user; returns its text.
String AsOrdinaryUser(const std::function<String()>& body)
{
    // The child's result must come back through a pipe, because after fork it writes in its own
    // copy of memory.
    int channel[2];
    if (pipe(channel) != 0) return "(no pipe)";
    const pid_t pid = fork();
    if (pid == 0) {
        close(channel[0]);
        // The group is dropped before the user, since a process that has already left root may no
        // longer change its group.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        String out;
        try {
            out = body();
        } catch (const Exception& e) {
            out = "error: " + e.Message();
        }
        // _exit leaves without running destructors or exit handlers, so the child does not tear
        // down the parent's copied state, such as the temporary folder.
        const bool written = write(channel[1], out.data(), out.size()) == ssize_t(out.size());
        _exit(written ? 0 : 3);
    }
    // The parent closes its write end, so read reports end of file once the child has exited.
    close(channel[1]);
    String out;
    char buffer[4096];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) out.append(buffer, size_t(n));
    close(channel[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A non-zero exit or a signal becomes a text that no expected path equals.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "(the user's process failed)";
    return out;
}

class CatalogueLocationTest : public ::testing::TestWithParam<TPlaceCase> {
protected:
    void SetUp() override
    {
        // The old value is kept so that TearDown can restore it, or unset it when there was none.
        const char* cache = std::getenv("XDG_CACHE_HOME");
        Saved = cache != nullptr ? std::optional<String>(cache) : std::nullopt;
        // The other user must be able to pass through the root to reach both folders.
        ASSERT_EQ(chmod(Root.Path().c_str(), 0755), 0);
        ASSERT_EQ(mkdir(UserCache().c_str(), 0777), 0);
        // chmod repeats mkdir's mode because the umask may have cleared bits that the other user
        // needs to write here.
        ASSERT_EQ(chmod(UserCache().c_str(), 0777), 0);
        ASSERT_EQ(mkdir(Shown().c_str(), 0755), 0);
        setenv("XDG_CACHE_HOME", UserCache().c_str(), 1);
    }
    void TearDown() override
    {
        if (Saved)
            setenv("XDG_CACHE_HOME", Saved->c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
        // A case may leave the folder at 0555, in which no entry could be deleted when the
        // temporary folder is removed.
        chmod(Shown().c_str(), 0755);
    }

    String UserCache() const { return Root / "user cache"; }
    String Shown() const { return Root / "shown"; }

    TempFolder Root;
    std::optional<String> Saved;
};

// The catalogue is kept in the folder only when both the folder and its
// cache.dat can be written; otherwise in the user's cache, starting from
// the whole records of the folder's cache.dat when that is a file of its
// own, never from what a link leads to. The folder's entry stays as it was.
TEST_P(CatalogueLocationTest, DecidesOnTheFolderAndItsCatalogueFile)
{
    const TPlaceCase& c = GetParam();
    const TBytes catalogue = SomeCatalogue();
    const String inFolder = Shown() + "/cache.dat";
    TBytes before;
    switch (c.At) {
    case TAtCacheDat::Nothing: break;
    case TAtCacheDat::File:
    case TAtCacheDat::ReadOnlyFile:
        before = catalogue;
        WriteFileBytes(inFolder, before);
        // A File is writable by anyone; a ReadOnlyFile is not.
        ASSERT_EQ(chmod(inFolder.c_str(), c.At == TAtCacheDat::File ? 0666 : 0444), 0);
        break;
    case TAtCacheDat::FileWithJunk:
        before = catalogue;
        // The four bytes follow the whole records, and this case expects the user cache to start
        // from catalogue alone, without them.
        before.insert(before.end(), {'j', 'u', 'n', 'k'});
        WriteFileBytes(inFolder, before);
        ASSERT_EQ(chmod(inFolder.c_str(), 0444), 0);
        break;
    case TAtCacheDat::LinkToACatalogue:
        WriteFileBytes(Root / "elsewhere.dat", catalogue);
        // The relative target resolves from the shown folder to the root's elsewhere.dat.
        ASSERT_EQ(symlink("../elsewhere.dat", inFolder.c_str()), 0);
        break;
    case TAtCacheDat::Folder: ASSERT_EQ(mkdir(inFolder.c_str(), 0755), 0); break;
    }
    // Permissions are set only after cache.dat is placed, because a 0555 folder would refuse its
    // creation.
    ASSERT_EQ(chmod(Shown().c_str(), c.FolderWritable ? 0777 : 0555), 0);

    const String place = AsOrdinaryUser([this] {
        const String fileName = CatalogueFileName(Shown());
        // A catalogue is made only when a name came back and nothing exists there yet, so an
        // existing file is never overwritten.
        if (!fileName.empty() && !FileExists(fileName)) CreateCatalogue(fileName, Shown());
        return fileName;
    });

    if (c.InFolder) {
        EXPECT_EQ(place, inFolder);
        EXPECT_EQ(ReadFileBytes<TBytes>(inFolder), before);
    } else {
        // rfind with position 0 tests that the path starts with the prefix.
        EXPECT_EQ(place.rfind(UserCache() + "/thumbview/", 0), 0u) << place;
        EXPECT_EQ(ExtractFileName(place), "cache.dat");
        EXPECT_EQ(ReadFileBytes<TBytes>(place), c.StartsFromTheFolders ? catalogue : TBytes()) << place;
    }
    struct stat st {};
    // lstat does not follow the link. For example, new_folder must now have a cache.dat, while
    // read_only_folder must still have none.
    ASSERT_EQ(lstat(inFolder.c_str(), &st) == 0, c.At != TAtCacheDat::Nothing || c.InFolder);
    // st is zero-initialised, so when lstat finds nothing, S_ISREG is false and no read is tried.
    if (S_ISREG(st.st_mode) && !c.InFolder) EXPECT_EQ(ReadFileBytes<TBytes>(inFolder), before);
    if (c.At == TAtCacheDat::LinkToACatalogue) {
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_EQ(ReadFileBytes<TBytes>(Root / "elsewhere.dat"), catalogue);
    }
}

// The last argument names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Folders, CatalogueLocationTest,
    ::testing::Values(TPlaceCase{"new_folder", true, TAtCacheDat::Nothing, true, false},
                      TPlaceCase{"catalogue_of_its_own", true, TAtCacheDat::File, true, false},
                      TPlaceCase{"catalogue_that_cannot_be_written", true, TAtCacheDat::ReadOnlyFile, false, true},
                      TPlaceCase{"catalogue_with_junk_at_its_end", true, TAtCacheDat::FileWithJunk, false, true},
                      TPlaceCase{"catalogue_is_a_link", true, TAtCacheDat::LinkToACatalogue, false, false},
                      TPlaceCase{"catalogue_is_a_folder", true, TAtCacheDat::Folder, false, false},
                      TPlaceCase{"read_only_folder", false, TAtCacheDat::Nothing, false, false},
                      TPlaceCase{"read_only_folder_with_a_writable_catalogue", false, TAtCacheDat::File, false, true}),
    [](const auto& info) { return String(info.param.Name); });

}  // namespace
