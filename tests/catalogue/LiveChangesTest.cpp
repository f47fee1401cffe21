#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "SyncTestSupport.h"
#include "catalogue/LiveChanges.h"

namespace {

// A catalogue of four images whose folder then changes: one deleted, one
// given another time, images and entries that are not images added.
class LiveChangesTest : public SyncTest {
protected:
    void SetUp() override
    {
        SyncTest::SetUp();
        WriteImages({"a.bmp", "b.bmp", "c.bmp", "d.bmp"});
        ASSERT_TRUE(ScanAndBuild());
        ASSERT_EQ(unlink(PathOf("b.bmp").c_str()), 0);
        SetModified(PathOf("c.bmp"), BaseTime + 100);
        WriteImages({"E.jpg", "a2.png"});
        // A time between two seconds, as a file written now has.
        const timespec times[2] = {{BaseTime, 0}, {BaseTime + 7, 500000000}};
        ASSERT_EQ(utimensat(AT_FDCWD, PathOf("a2.png").c_str(), times, 0), 0);
        ASSERT_EQ(symlink("a.bmp", PathOf("link.bmp").c_str()), 0);
        ASSERT_EQ(symlink("nowhere.bmp", PathOf("broken.jpg").c_str()), 0);
        ASSERT_EQ(mkdir(PathOf("folder.jpg").c_str(), 0755), 0);
        ASSERT_EQ(mkfifo(PathOf("pipe.png").c_str(), 0644), 0);
        WriteFileBytes(PathOf("notes.txt"), "not an image");
    }

    static std::vector<String> StaleNames(const TCatalogueChanges& changes)
    {
        std::vector<String> names;
        for (const TInfoList* record : changes.Stale) names.push_back(record->FileName);
        return names;
    }

    // The listed time of each name, as a scan of the folder now gives it.
    std::vector<double> ScannedTimes(const std::vector<String>& names)
    {
        ScanFolder(Folder);
        std::vector<double> times;
        for (const String& name : names)
            for (int i = 0; i < FolderFiles->Count(); ++i)
                if (FolderFiles->Strings(i) == name) times.push_back(ListedTime(i).Val);
        return times;
    }

    static std::vector<double> Values(const std::vector<TDateTime>& times)
    {
        std::vector<double> values;
        for (const TDateTime& time : times) values.push_back(time.Val);
        return values;
    }
};

// Asked about every entry, or about the whole folder, the answer is what a
// load would do: cut the deleted and the retimed, add the new images in the
// scan's order with the scan's times.
TEST_F(LiveChangesTest, TheWholeFolderOrEveryEntryGiveWhatALoadWouldDo)
{
    const std::vector<String> everyEntry{"a.bmp",    "b.bmp",      "c.bmp",      "d.bmp",    "E.jpg",    "a2.png",
                                         "link.bmp", "broken.jpg", "folder.jpg", "pipe.png", "notes.txt"};
    TCatalogueChanges whole;
    ASSERT_TRUE(ChangesInFolder(whole));
    for (const TCatalogueChanges& changes : {ChangesAmong(everyEntry, {}), whole}) {
        EXPECT_EQ(StaleNames(changes), (std::vector<String>{"b.bmp", "c.bmp"}));
        const std::vector<String> added{"a2.png", "c.bmp", "E.jpg", "link.bmp"};
        EXPECT_EQ(changes.Names, added);
        EXPECT_EQ(Values(changes.Times), ScannedTimes(added));
    }
}

// Only the entries asked about: the others' changes wait for their turn.
TEST_F(LiveChangesTest, OnlyTheNamedEntriesAreLookedAt)
{
    const TCatalogueChanges changes = ChangesAmong({"b.bmp", "E.jpg", "notes.txt", "folder.jpg", "missing.jpg"}, {});
    EXPECT_EQ(StaleNames(changes), std::vector<String>{"b.bmp"});
    EXPECT_EQ(changes.Names, std::vector<String>{"E.jpg"});
}

// A file written again keeps its record's time when it was written within
// the same second: it is made again all the same.
TEST_F(LiveChangesTest, AWrittenFileIsMadeAgainWhateverItsTime)
{
    const TCatalogueChanges changes = ChangesAmong({"a.bmp", "d.bmp"}, {"a.bmp"});
    EXPECT_EQ(StaleNames(changes), std::vector<String>{"a.bmp"});
    EXPECT_EQ(changes.Names, std::vector<String>{"a.bmp"});
}

TEST_F(LiveChangesTest, AFolderThatIsGoneCannotBeCompared)
{
    FolderPath = Folder + "/gone";
    TCatalogueChanges changes;
    EXPECT_FALSE(ChangesInFolder(changes));
    const TCatalogueChanges named = ChangesAmong({"a.bmp"}, {});
    EXPECT_TRUE(named.Stale.empty() && named.Names.empty());
}

}  // namespace
