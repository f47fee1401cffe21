// The temporary folder the tests share: where it is made, and that it leaves
// nothing behind, not even when a removal fails.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"

namespace {

bool Exists(const String& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

TEST(TempFolderTest, IsMadeUnderTMPDIR)
{
    TempFolder parent;
    const char* const saved = std::getenv("TMPDIR");
    const String previous = saved ? saved : "";
    setenv("TMPDIR", parent.Path().c_str(), 1);
    String path;
    {
        TempFolder folder;
        path = folder.Path();
        EXPECT_EQ(path.rfind(parent.Path() + "/", 0), 0u) << path;
        EXPECT_NE(path.back(), '/') << path;
        EXPECT_EQ(folder / "a.bmp", path + "/a.bmp");
        struct stat st;
        EXPECT_TRUE(stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) << path;
    }
    if (saved)
        setenv("TMPDIR", previous.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_FALSE(Exists(path)) << path;
}

TEST(TempFolderTest, RemovesEverythingInItButNotWhatLinksLeadTo)
{
    TempFolder outside;
    WriteFileBytes(outside / "kept.bmp", "kept");
    String path;
    {
        TempFolder folder;
        path = folder.Path();
        WriteFileBytes(folder / "a.bmp", "a");
        ASSERT_EQ(mkdir((folder / "sub").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((folder / "sub/deeper").c_str(), 0755), 0);
        WriteFileBytes(folder / "sub/deeper/b.png", "b");
        WriteFileBytes(folder / "read-only.jpg", "c");
        ASSERT_EQ(chmod((folder / "read-only.jpg").c_str(), 0444), 0);
        ASSERT_EQ(symlink(outside.Path().c_str(), (folder / "outside").c_str()), 0);
        ASSERT_EQ(symlink((outside / "kept.bmp").c_str(), (folder / "kept.bmp").c_str()), 0);
    }
    EXPECT_FALSE(Exists(path)) << path;
    EXPECT_EQ(ReadFileBytes(outside / "kept.bmp"), "kept");
}

// Files in a folder without write permission cannot be removed, but by root:
// the folder is filled and removed by another user, in a process of its own.
// Locked folders and free files alternate, so that some free file comes
// after a failed removal in any order of listing.
TEST(TempFolderTest, RemovesTheRestWhenARemovalFails)
{
    TempFolder parent;
    ASSERT_EQ(chmod(parent.Path().c_str(), 0777), 0);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && setuid(65534) != 0) _exit(2);
            String failures;
            String path;
            {
                TempFolder folder(parent.Path());
                path = folder.Path();
                for (const char* n : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}) {
                    const String locked = folder / (String("locked") + n);
                    if (mkdir(locked.c_str(), 0755) != 0) failures += "cannot make " + locked + "\n";
                    WriteFileBytes(locked + "/stuck.bmp", "x");
                    if (chmod(locked.c_str(), 0555) != 0) failures += "cannot lock " + locked + "\n";
                    WriteFileBytes(folder / (String("free") + n + ".bmp"), "x");
                }
            }
            for (const char* n : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}) {
                if (Exists(path + "/free" + n + ".bmp")) failures += String("free") + n + ".bmp left\n";
                if (!Exists(path + "/locked" + n + "/stuck.bmp")) failures += String("locked") + n + " emptied\n";
            }
            std::fputs(failures.c_str(), stderr);
            _exit(failures.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
