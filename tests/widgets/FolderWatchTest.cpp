#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/support/FileBytes.h"
#include "tests/support/FileTimes.h"
#include "tests/support/TempFolder.h"
#include "widgets/Application.h"
#include "widgets/FolderWatch.h"

namespace {

class FolderWatchTest : public ::testing::Test {
protected:
    // Runs the message loop until the watch hands over a batch or `wait`
    // passes; the batches handed over.
    std::vector<TFolderChanges> Pump(TFolderWatch& watch, std::chrono::milliseconds wait)
    {
        std::vector<TFolderChanges> batches;
        watch.OnChanges = [&](const TFolderChanges& changes) { batches.push_back(changes); };
        const auto end = std::chrono::steady_clock::now() + wait;
        while (batches.empty() && std::chrono::steady_clock::now() < end) {
            Application->ProcessMessages();
            usleep(5000);
        }
        watch.OnChanges = nullptr;
        return batches;
    }

    static std::set<String> Names(const TFolderChanges& changes)
    {
        return std::set<String>(changes.Names.begin(), changes.Names.end());
    }

    static constexpr std::chrono::milliseconds Settle{100};
    static constexpr std::chrono::milliseconds Plenty{5000};
    TempFolder Folder;
};

// A file written and closed, one renamed, one deleted and one whose time
// changed: one batch with each name once, once the folder is quiet.
TEST_F(FolderWatchTest, EachKindOfChangeComesInOneBatch)
{
    for (const char* name : {"old.jpg", "gone.png", "touched.bmp"}) WriteFileBytes(Folder / name, "x");
    TFolderWatch watch(Folder.Path(), int(Settle.count()));
    ASSERT_TRUE(watch.Watching()) << watch.Problem();

    WriteFileBytes(Folder / "new.jpg", "abc");
    WriteFileBytes(Folder / "new.jpg", "abcd");
    ASSERT_EQ(rename((Folder / "old.jpg").c_str(), (Folder / "renamed.jpg").c_str()), 0);
    ASSERT_EQ(unlink((Folder / "gone.png").c_str()), 0);
    SetModified(Folder / "touched.bmp", 1600000000);
    ASSERT_EQ(mkdir((Folder / "sub").c_str(), 0755), 0);
    WriteFileBytes(Folder / "sub/inside.jpg", "x");

    const std::vector<TFolderChanges> batches = Pump(watch, Plenty);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(Names(batches[0]), (std::set<String>{"new.jpg", "old.jpg", "renamed.jpg", "gone.png", "touched.bmp"}));
    EXPECT_EQ(batches[0].Names.size(), 5u) << "a name twice";
    EXPECT_EQ(std::set<String>(batches[0].Written.begin(), batches[0].Written.end()),
              (std::set<String>{"new.jpg", "renamed.jpg"}));
    EXPECT_FALSE(batches[0].Overflowed);
    EXPECT_FALSE(batches[0].FolderGone);
}

// A file open for writing is not reported, however long it is written and
// whatever else is done to it meanwhile; it is at its close. Names of any
// bytes come as they are.
TEST_F(FolderWatchTest, AFileStillBeingWrittenComesWhenClosed)
{
    TFolderWatch watch(Folder.Path(), int(Settle.count()));
    const String name = "slow\n\xff.jpg";
    const int file = open((Folder / name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(file, 0);
    for (int piece = 0; piece < 3; ++piece) {
        ASSERT_EQ(write(file, "data", 4), 4);
        ASSERT_EQ(fchmod(file, piece % 2 == 0 ? 0600 : 0644), 0);
        EXPECT_TRUE(Pump(watch, 2 * Settle).empty()) << "reported while open, piece " << piece;
    }
    ASSERT_EQ(close(file), 0);

    const std::vector<TFolderChanges> batches = Pump(watch, Plenty);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].Names, std::vector<String>{name});
}

// A link made to a file, symbolic or hard, is whole when it is made: it
// comes although nothing is written; a file created and still open does not.
TEST_F(FolderWatchTest, LinksComeWhenMadeAndNewFilesWhenClosed)
{
    WriteFileBytes(Folder / "photo.jpg", "x");
    TFolderWatch watch(Folder.Path(), int(Settle.count()));
    const int file = open((Folder / "open.jpg").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(file, 0);
    ASSERT_EQ(symlink("photo.jpg", (Folder / "symbolic.jpg").c_str()), 0);
    ASSERT_EQ(link((Folder / "photo.jpg").c_str(), (Folder / "hard.jpg").c_str()), 0);

    const std::vector<TFolderChanges> batches = Pump(watch, Plenty);
    close(file);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(Names(batches[0]), (std::set<String>{"symbolic.jpg", "hard.jpg"}));
}

// Changes that never pause are handed over in parts as they go, not when
// they end.
TEST_F(FolderWatchTest, ALongBurstComesInPartsAsItGoes)
{
    TFolderWatch watch(Folder.Path(), int(Settle.count()));
    std::vector<TFolderChanges> batches;
    watch.OnChanges = [&](const TFolderChanges& changes) { batches.push_back(changes); };
    const auto end = std::chrono::steady_clock::now() + 8 * Settle;
    int written = 0;
    while (std::chrono::steady_clock::now() < end) {
        WriteFileBytes(Folder / ("burst" + std::to_string(written++) + ".jpg"), "x");
        const auto pause = std::chrono::steady_clock::now() + Settle / 4;
        while (std::chrono::steady_clock::now() < pause) Application->ProcessMessages();
    }
    EXPECT_GE(batches.size(), 2u) << written << " files written while changes never paused";
}

TEST_F(FolderWatchTest, TheFolderGoingIsReported)
{
    const String folder = Folder / "shown";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    TFolderWatch watch(folder, int(Settle.count()));
    ASSERT_EQ(rmdir(folder.c_str()), 0);

    const std::vector<TFolderChanges> batches = Pump(watch, Plenty);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_TRUE(batches[0].FolderGone);
    EXPECT_TRUE(Pump(watch, 3 * Settle).empty()) << "more after the folder went";
}

// A folder the system cannot watch is looked at instead, and the window can
// say why; one that is not there is reported gone.
TEST_F(FolderWatchTest, AFolderThatCannotBeWatchedIsPolled)
{
    WriteFileBytes(Folder / "file", "x");
    for (const String& path : {Folder / "missing", Folder / "file"}) {
        TFolderWatch watch(path, int(Settle.count()), 50);
        EXPECT_FALSE(watch.Watching()) << path;
        EXPECT_FALSE(watch.Problem().empty());
        const std::vector<TFolderChanges> batches = Pump(watch, Plenty);
        ASSERT_EQ(batches.size(), 1u) << path;
        EXPECT_TRUE(batches[0].FolderGone) << path;
    }
}

}  // namespace
