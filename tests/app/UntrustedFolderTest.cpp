#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

#include "WindowTestSupport.h"
#include "base/SysUtils.h"
#include "tests/support/CacheRecords.h"
#include "tests/support/FileBytes.h"
#include "widgets/StdCtrls.h"

namespace {

// A folder from an archive, "archive", of three images, beside a file of
// the user's own, "victim.txt", which the folder's links point at. The
// user's cache is in the test's folder.
class UntrustedFolderTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        const char* cache = std::getenv("XDG_CACHE_HOME");
        SavedCache = cache != nullptr ? std::optional<String>(cache) : std::nullopt;
        setenv("XDG_CACHE_HOME", (Folder / "user cache").c_str(), 1);
        ASSERT_EQ(mkdir(Archive().c_str(), 0755), 0);
        for (int i = 0; i < 3; ++i) WriteSolidImage(Archive() + "/" + Names[i], clRed, i);
        WriteFileBytes(Victim(), Precious);
        ShownFolder = [this] { return Archive(); };
    }

    void TearDown() override
    {
        MainWindowTest::TearDown();
        ShownFolder = [] { return ExtractFileDir(ExecutablePath()); };
        if (SavedCache)
            setenv("XDG_CACHE_HOME", SavedCache->c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
    }

    String Archive() const { return Folder / "archive"; }
    String Victim() const { return Folder / "victim.txt"; }

    // The names of the records of a catalogue file.
    static std::vector<String> RecordNames(const String& fileName)
    {
        std::vector<String> names;
        for (const TRawRecord& record : ParseRecords(ReadFileBytes<TBytes>(fileName))) names.push_back(record.Name);
        return names;
    }

    // A load, and the grid it shows.
    std::vector<String> LoadedCaptions()
    {
        ChooseLoad();
        EXPECT_TRUE(Errors.empty()) << Errors.front();
        std::vector<String> captions;
        for (TThumbPanelEx* panel : Panels()) captions.push_back(panel->label->Caption());
        return captions;
    }

    const std::vector<String> Names = {"a.bmp", "b.bmp", "c.bmp"};
    const String Precious = "export PATH=/home/user/bin:$PATH\n";
    std::optional<String> SavedCache;
};

struct TPlanted {
    const char* Name;
    std::function<int(const String& path)> Plant;
};

void PrintTo(const TPlanted& c, std::ostream* os) { *os << c.Name; }

class PlantedCatalogueTest : public UntrustedFolderTest, public ::testing::WithParamInterface<TPlanted> {};

// Whatever stands at the name cache.dat is left as it is; the viewer shows
// the folder with a catalogue in its own place, which the next run finds.
TEST_P(PlantedCatalogueTest, IsLeftAloneAndTheCatalogueKeptInTheViewersOwnPlace)
{
    const String planted = Archive() + "/cache.dat";
    ASSERT_EQ(GetParam().Plant(planted), 0);
    struct stat before {};
    ASSERT_EQ(lstat(planted.c_str(), &before), 0);

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first run" : "second run");
        Start();
        EXPECT_EQ(Window->CacheValid, run == 1);
        EXPECT_EQ(LoadedCaptions(), Names);
        EXPECT_EQ(CacheFileName.rfind(Folder / "user cache/thumbview/", 0), 0u) << CacheFileName;
        CloseWindow();
        EXPECT_EQ(RecordNames(CacheFileName), Names);

        EXPECT_EQ(ReadFileBytes(Victim()), Precious);
        EXPECT_FALSE(FileExists(Folder / "absent.txt"));
        EXPECT_FALSE(FileExists(Archive() + "/tmp.dat"));
        struct stat after {};
        ASSERT_EQ(lstat(planted.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_size, before.st_size);
    }
}

INSTANTIATE_TEST_SUITE_P(
    AtCacheDat, PlantedCatalogueTest,
    ::testing::Values(TPlanted{"link_to_a_file_outside",
                               [](const String& p) { return symlink("../victim.txt", p.c_str()); }},
                      TPlanted{"dangling_link", [](const String& p) { return symlink("../absent.txt", p.c_str()); }},
                      TPlanted{"folder", [](const String& p) { return mkdir(p.c_str(), 0755); }},
                      TPlanted{"named_pipe", [](const String& p) { return mkfifo(p.c_str(), 0644); }}),
    [](const auto& info) { return String(info.param.Name); });

// A link named tmp.dat, and a record to remove: the removal makes its own
// work file, cache.dat stays a file of the folder's own, and the file behind
// the link keeps its bytes.
TEST_F(UntrustedFolderTest, WorkFileLinkIsNeverWrittenThrough)
{
    Start();
    EXPECT_EQ(LoadedCaptions(), Names);
    CloseWindow();
    ASSERT_EQ(unlink((Archive() + "/b.bmp").c_str()), 0);
    ASSERT_EQ(symlink("../victim.txt", (Archive() + "/tmp.dat").c_str()), 0);

    Start();
    ASSERT_TRUE(Window->CacheValid);
    EXPECT_EQ(LoadedCaptions(), (std::vector<String>{"a.bmp", "c.bmp"}));
    CloseWindow();

    EXPECT_EQ(ReadFileBytes(Victim()), Precious);
    struct stat st {};
    ASSERT_EQ(lstat((Archive() + "/cache.dat").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(RecordNames(Archive() + "/cache.dat"), (std::vector<String>{"a.bmp", "c.bmp"}));
    EXPECT_FALSE(FileExists(Archive() + "/tmp.dat"));
}

}  // namespace
