#include <algorithm>

#include "SyncTestSupport.h"
#include "base/SysUtils.h"
#include "widgets/Forms.h"
#include "widgets/StdCtrls.h"

namespace {

class FolderScanTest : public SyncTest {
protected:
    void Touch(const String& name) { SetFileContents(PathOf(name), {'x'}); }

    String DateText(int index) const { return static_cast<TLabel*>(FolderFiles->Objects(index))->GetText(); }

    static bool OwnedByApplication(const TLabel* label)
    {
        for (int i = 0; i < Application->ComponentCount(); ++i)
            if (Application->Components(i) == label) return true;
        return false;
    }
};

TEST_F(FolderScanTest, ListsImageFilesSortedWithTheirDateLabels)
{
    for (const char* name : {"b.png", "A.bmp", "c.JPG", "notes.txt", ".e.emf"}) Touch(name);
    ASSERT_EQ(mkdir(PathOf("d.jpg").c_str(), 0700), 0);

    ScanFolder(Folder);

    std::vector<String> expected = {"A.bmp", "b.png", "c.JPG", ".e.emf"};
    std::sort(expected.begin(), expected.end(),
              [](const String& a, const String& b) { return AnsiCompareText(a, b) < 0; });
    EXPECT_EQ(ListedNames(), expected);
    ASSERT_EQ(DateLabels.size(), 4u);
    for (int i = 0; i < FolderFiles->Count(); ++i) {
        auto* label = static_cast<TLabel*>(FolderFiles->Objects(i));
        EXPECT_NE(std::find(DateLabels.begin(), DateLabels.end(), label), DateLabels.end());
        EXPECT_EQ(label->Parent(), nullptr);
        EXPECT_TRUE(OwnedByApplication(label));
        EXPECT_NO_THROW(ListedTime(i)) << label->GetText();
    }
    EXPECT_EQ(FolderPath, Folder);
}

struct TExtensionCase {
    const char* Name;
    bool Listed;
};

TEST_F(FolderScanTest, ListsExactlyTheFiveExtensionsInAnyCase)
{
    const TExtensionCase cases[] = {
        {"photo.JPEG", true},  {"photo.Jpg", true},   {"x.tar.bmp", true},    {"p.PnG", true},
        {"m.eMf", true},       {"photo.jpe", false},  {"photo.gif", false},   {"README", false},
        {"archive.png.txt", false}, {"photo.", false}, {"photo.wmf", false},  {"photo.bmp.", false},
        {"photo.jp", false},   {"photo.BMP;", false},
    };
    std::vector<String> expected;
    for (const TExtensionCase& c : cases) {
        Touch(c.Name);
        if (c.Listed) expected.push_back(c.Name);
    }

    ScanFolder(Folder);

    std::vector<String> listed = ListedNames();
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
}

TEST_F(FolderScanTest, NamesEqualButForCaseAreBothListed)
{
    Touch("photo.png");
    Touch("PHOTO.png");

    ScanFolder(Folder);

    std::vector<String> listed = ListedNames();
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<String>{"PHOTO.png", "photo.png"}));
}

TEST_F(FolderScanTest, DateTextAtLocalMidnightHasNoTimeAndReadsBack)
{
    Touch("midnight.png");
    SetModified(PathOf("midnight.png"), LocalTime(2020, 2, 29, 0, 0, 0));

    ScanFolder(Folder);

    ASSERT_EQ(FolderFiles->Count(), 1);
    EXPECT_EQ(DateText(0), DateToStr(EncodeDate(2020, 2, 29)));
    EXPECT_EQ(ListedTime(0).Val, EncodeDate(2020, 2, 29).Val);
}

TEST_F(FolderScanTest, FilesOfOneSecondGetTheSameTimeWithoutMilliseconds)
{
    Touch("early.bmp");
    Touch("late.bmp");
    const time_t second = LocalTime(2019, 11, 3, 17, 45, 12);
    SetModified(PathOf("early.bmp"), second, 100000000);
    SetModified(PathOf("late.bmp"), second, 900000000);

    ScanFolder(Folder);

    ASSERT_EQ(ListedNames(), (std::vector<String>{"early.bmp", "late.bmp"}));
    EXPECT_EQ(DateText(0), DateText(1));
    EXPECT_EQ(ListedTime(0).Val, ListedTime(1).Val);
    EXPECT_EQ(ListedTime(0).Val, EncodeDateTime(2019, 11, 3, 17, 45, 12, 0).Val);
}

TEST_F(FolderScanTest, MissingFolderEmptiesTheListAndClosesTheCache)
{
    Touch("a.bmp");
    ScanFolder(Folder);
    const std::vector<TLabel*> labels = DateLabels;
    SetFileContents(CacheFileName, {});
    CacheStream = new TFileStream(CacheFileName, fmOpenReadWrite);

    ScanFolder(Folder + "/missing");

    EXPECT_EQ(FolderFiles->Count(), 0);
    EXPECT_EQ(DateLabels, labels);
    EXPECT_EQ(CacheStream, nullptr);
    EXPECT_EQ(FolderPath, Folder + "/missing");
}

TEST_F(FolderScanTest, SecondScanReplacesTheListAndKeepsTheFirstLabels)
{
    Touch("a.bmp");
    Touch("b.bmp");
    ASSERT_EQ(mkdir(PathOf("sub").c_str(), 0700), 0);
    SetFileContents(PathOf("sub/c.png"), {'x'});
    ScanFolder(Folder);
    const std::vector<TLabel*> first = DateLabels;

    ScanFolder(PathOf("sub"));

    EXPECT_EQ(ListedNames(), std::vector<String>{"c.png"});
    ASSERT_EQ(DateLabels.size(), 1u);
    EXPECT_EQ(std::find(first.begin(), first.end(), DateLabels[0]), first.end());
    for (TLabel* label : first) EXPECT_TRUE(OwnedByApplication(label));
}

TEST_F(FolderScanTest, FolderWithOrWithoutTrailingSlash)
{
    Touch("a.bmp");
    ScanFolder(Folder + "/");
    EXPECT_EQ(FolderPath, Folder + "/");
    EXPECT_EQ(ListedNames(), std::vector<String>{"a.bmp"});

    ScanFolder(Folder);
    EXPECT_EQ(FolderPath, Folder);
    EXPECT_EQ(ListedNames(), std::vector<String>{"a.bmp"});
}

TEST_F(FolderScanTest, RootFolderIsListed)
{
    SetFileContents(CacheFileName, {});
    CacheStream = new TFileStream(CacheFileName, fmOpenReadWrite);

    ScanFolder("/");

    EXPECT_EQ(FolderPath, "/");
    EXPECT_NE(CacheStream, nullptr);  // the listing worked
}

}  // namespace
