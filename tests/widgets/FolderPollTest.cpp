/*
 * Tests TFolderPoll, which looks at a folder at a set interval and reports changed names through
 * OnChanges while the application's message loop runs. Reported pumps that loop for a given time,
 * collects every reported name into one set, and notes whether the folder was reported gone. With
 * a 100 ms interval, each 800 ms window covers about eight looks. The tests check which names are
 * reported, when, and that each is reported only once.
 */
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <set>
#include <unistd.h>
#include <vector>

#include "tests/support/FileBytes.h"
#include "tests/support/FileTimes.h"
#include "tests/support/TempFolder.h"
#include "widgets/Application.h"
#include "widgets/FolderPoll.h"

namespace {

class FolderPollTest : public ::testing::Test {
protected:
    // Every name reported while the loop runs for `wait`, and whether the
    // folder was reported gone.
    std::set<String> Reported(TFolderPoll& poll, std::chrono::milliseconds wait, bool* gone = nullptr)
    {
        std::set<String> names;
        poll.OnChanges = [&](const TFolderChanges& changes) {
            // A name reported in several batches appears in the set only once, so this helper
            // cannot count repeats within one window.
            names.insert(changes.Names.begin(), changes.Names.end());
            if (gone != nullptr && changes.FolderGone) *gone = true;
        };
        const auto end = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < end) {
            Application->ProcessMessages();
            // Sleeps 2 ms between turns of the loop instead of spinning.
            usleep(2000);
        }
        // Cleared before returning, because the handler refers to this call's locals by reference.
        poll.OnChanges = nullptr;
        return names;
    }

    static constexpr int Interval = 100;
    static constexpr std::chrono::milliseconds Looks{8 * Interval};
    TempFolder Folder;
};

// What was there at the start is not news; what came, went or changed since
// is, each once.
TEST_F(FolderPollTest, EntriesThatCameWentOrChangedAreReportedOnce)
{
    for (const char* name : {"kept.jpg", "gone.jpg", "touched.jpg", "old.jpg"}) WriteFileBytes(Folder / name, "x");
    TFolderPoll poll(Folder.Path(), Interval);
    // Files that were there when the poll began are not reported.
    EXPECT_TRUE(Reported(poll, Looks).empty());

    // A name holding a newline and a byte that is not valid UTF-8 must come back unchanged.
    WriteFileBytes(Folder / "new\n\xff.jpg", "abc");
    ASSERT_EQ(unlink((Folder / "gone.jpg").c_str()), 0);
    SetModified(Folder / "touched.jpg", 1600000000);
    // A rename is reported under both the old and the new name.
    ASSERT_EQ(rename((Folder / "old.jpg").c_str(), (Folder / "renamed.jpg").c_str()), 0);
    EXPECT_EQ(Reported(poll, Looks),
              (std::set<String>{"new\n\xff.jpg", "gone.jpg", "touched.jpg", "old.jpg", "renamed.jpg"}));
    EXPECT_TRUE(Reported(poll, Looks).empty()) << "reported again";
}

// A file that grows between looks is still being written: it is reported
// once two looks found it the same.
TEST_F(FolderPollTest, AGrowingFileComesOnceItHoldsStill)
{
    TFolderPoll poll(Folder.Path(), Interval);
    const int file = open((Folder / "slow.jpg").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(file, 0);
    for (int piece = 0; piece < 6; ++piece) {
        ASSERT_EQ(write(file, "data", 4), 4);
        // Each window is Interval / 5 = 20 ms, so the file grows again before it can look the same
        // on two looks.
        EXPECT_TRUE(Reported(poll, std::chrono::milliseconds(Interval / 5)).empty()) << "piece " << piece;
    }
    ASSERT_EQ(close(file), 0);
    // After the close, the size stays the same and the file is reported within the next window.
    EXPECT_EQ(Reported(poll, Looks), std::set<String>{"slow.jpg"});
}

TEST_F(FolderPollTest, AFolderThatGoesIsReportedGoneOnce)
{
    const String folder = Folder / "shown";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    TFolderPoll poll(folder, Interval);
    // The first window lets the poll take in the empty folder before it goes.
    Reported(poll, Looks);
    ASSERT_EQ(rmdir(folder.c_str()), 0);
    bool gone = false;
    Reported(poll, Looks, &gone);
    EXPECT_TRUE(gone);
    gone = false;
    // A further window after the folder went must not report it gone again.
    Reported(poll, Looks, &gone);
    EXPECT_FALSE(gone) << "reported twice";
}

}  // namespace
