/*
 * These tests check how a folder scan lists image files. They make files with Touch, sometimes
 * give them a modified time, and then call ScanFolder or drive a TFolderListing. They then check
 * four things: the names in FolderFiles, the TLabel attached to each item, the time ListedTime
 * reads back from that label, and the shared FolderPath, DateLabels and CacheStream. Each label is
 * expected to be owned by Application and to have no parent. A TFolderListing reads every name
 * first, describes the files later, and publishes only when Complete is called.
 */
#include <algorithm>
#include <cstdio>

#include "SyncTestSupport.h"
#include "base/SysUtils.h"
#include "tests/support/InLocale.h"
#include "widgets/Application.h"
#include "widgets/StdCtrls.h"

namespace {

class FolderScanTest : public SyncTest {
protected:
    // Touch writes a single byte, so each name is a non-empty regular file.
    void Touch(const String& name) { WriteFileBytes(PathOf(name), {'x'}); }

    // DateText assumes each item's object is a TLabel, which is how the scan attaches dates.
    String DateText(int index) const { return static_cast<TLabel*>(FolderFiles->Objects(index))->GetText(); }

    // OwnedByApplication does a linear search of Application's components and is true only when
    // the label is one of them.
    static bool OwnedByApplication(const TLabel* label)
    {
        for (int i = 0; i < Application->ComponentCount(); ++i)
            if (Application->Components(i) == label) return true;
        return false;
    }
};

TEST_F(FolderScanTest, ListsImageFilesSortedWithTheirDateLabels)
{
    // The names mix letter cases and include a dot-file, which is still listed, and notes.txt,
    // which is not.
    for (const char* name : {"b.png", "A.bmp", "c.JPG", "notes.txt", ".e.emf"}) Touch(name);
    // A directory with an image name must be left out.
    ASSERT_EQ(mkdir(PathOf("d.jpg").c_str(), 0700), 0);

    ScanFolder(Folder);

    // The order is the locale's (FolderOrderInCUtf8 checks it).
    std::vector<String> listed = ListedNames();
    // The names are sorted bytewise so the check does not depend on locale order: '.' (46) sorts
    // before 'A' (65), which sorts before 'b' and 'c'.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<String>{".e.emf", "A.bmp", "b.png", "c.JPG"}));
    // There is exactly one label per listed file; d.jpg and notes.txt get none.
    ASSERT_EQ(DateLabels.size(), 4u);
    for (int i = 0; i < FolderFiles->Count(); ++i) {
        auto* label = static_cast<TLabel*>(FolderFiles->Objects(i));
        EXPECT_NE(std::find(DateLabels.begin(), DateLabels.end(), label), DateLabels.end());
        // A null parent means the label is not placed on any control.
        EXPECT_EQ(label->Parent(), nullptr);
        EXPECT_TRUE(OwnedByApplication(label));
        // ListedTime must parse every label; on failure the message shows the label's text.
        EXPECT_NO_THROW(ListedTime(i)) << label->GetText();
    }
    // FolderPath keeps the argument exactly as it was passed.
    EXPECT_EQ(FolderPath, Folder);
}

// The listing order written out by hand for C.UTF-8: names compared case
// folded, character by character in code point order, so punctuation and
// digits come before letters and letters beyond ASCII after them. Names
// equal but for case stand together in any order.
TEST_F(FolderScanTest, FolderOrderInCUtf8)
{
    // Each inner vector is a group of names whose order among themselves is not checked.
    const std::vector<std::vector<String>> order = {
        {"!bang.png"},
        {"#hash.png"},
        {".e.emf"},
        {"01.png"},
        {"1.png"},
        {"10.png"},
        {"1a.png"},
        {"9.png"},
        {"[x].png"},
        {"_under.png"},
        {"a b.png"},
        {"a-b.png"},
        {"a.png"},
        {"a_b.png"},
        {"a~b.png"},
        {"b.JPG", "B.jpg"},
        {"Photo.png", "photo.png", "PHOTO.png"},
        {"Zeta.bmp"},
        {"zz.bmp"},
        {"{x}.png"},
        {"Ärger.jpg"},
        {"école.png"},
        {"Émile.png"},
        {"über.png"},
        {"ωmega.png"},
        {"日本.png"},
    };
    // Created in reverse, so that no listing order happens to be the answer.
    for (auto group = order.rbegin(); group != order.rend(); ++group)
        for (const String& name : *group) Touch(name);

    ExpectInLocale("C.UTF-8", [&] {
        ScanFolder(Folder);
        const std::vector<String> listed = ListedNames();
        std::string failures;
        size_t at = 0;
        for (const std::vector<String>& group : order) {
            std::vector<String> want = group, got;
            // Each group takes the next group.size() names from the listing. For example,
            // {"b.JPG","B.jpg"} takes two names. If the listing runs out, got comes up short and
            // the group fails.
            for (size_t i = 0; i < group.size() && at < listed.size(); ++i) got.push_back(listed[at++]);
            std::sort(want.begin(), want.end());
            std::sort(got.begin(), got.end());
            // Each failure reports the position after the group, together with the first name
            // found and the first name wanted.
            if (got != want)
                failures +=
                    "at " + std::to_string(at) + ": " + (got.empty() ? "" : got[0]) + ", want " + want[0] + "\n";
        }
        // Names left over after the last group are also a failure.
        if (at != listed.size()) failures += std::to_string(listed.size()) + " names listed\n";
        // On any failure the whole listing is appended to help diagnose it.
        if (!failures.empty())
            for (const String& name : listed) failures += "  " + name + "\n";
        TearDown();  // this process ends here
        return failures;
    });
}

// Each case pairs a file name with whether the scan should list it.
struct TExtensionCase {
    const char* Name;
    bool Listed;
};

// The five first extensions and those of the newer formats.
TEST_F(FolderScanTest, ListsExactlyTheTablesExtensionsInAnyCase)
{
    // Only the last extension counts, in any case. So x.tar.bmp is listed, while archive.png.txt,
    // "photo." and "photo.bmp." are not.
    const TExtensionCase cases[] = {
        {"photo.JPEG", true}, {"photo.Jpg", true},   {"x.tar.bmp", true},
        {"p.PnG", true},      {"m.eMf", true},       {"photo.jpe", false},
        {"photo.pcx", false}, {"README", false},     {"archive.png.txt", false},
        {"photo.", false},    {"photo.wmf", false},  {"photo.bmp.", false},
        {"photo.jp", false},  {"photo.BMP;", false}, {"IMG_1.HEIC", true},
        {"w.webp", true},     {"a.AVIF", true},      {"scan.Tif", true},
        {"scan.tiff", true},  {"anim.gif", true},    {"x.heif", true},
        {"x.hif", true},      {"DSC_1.NEF", true},   {"x.nrw", true},
        {"IMG_2.CR2", true},  {"x.cr3", true},       {"x.arw", true},
        {"P1.ORF", true},     {"x.rw2", true},       {"x.raf", true},
        {"x.pef", true},      {"x.srw", true},       {"x.dng", true},
        {"x.jxl", true},      {"x.tif.txt", false},  {"x.heics", false},
    };
    std::vector<String> expected;
    for (const TExtensionCase& c : cases) {
        Touch(c.Name);
        if (c.Listed) expected.push_back(c.Name);
    }

    ScanFolder(Folder);

    std::vector<String> listed = ListedNames();
    std::sort(listed.begin(), listed.end());
    // Both vectors are sorted, so the comparison ignores listing order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
}

// Both names exist on a case-sensitive filesystem, and the scan must not merge them.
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
    // The file is set to local midnight on a leap day. The label then shows only the date, and the
    // time reads back as a whole day with no fraction.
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
    // The two files differ by 0.8 s within one second. Both read back as 17:45:12.000, so
    // sub-second parts are dropped.
    SetModified(PathOf("early.bmp"), second, 100000000);
    SetModified(PathOf("late.bmp"), second, 900000000);

    ScanFolder(Folder);

    ASSERT_EQ(ListedNames(), (std::vector<String>{"early.bmp", "late.bmp"}));
    EXPECT_EQ(DateText(0), DateText(1));
    EXPECT_EQ(ListedTime(0).Val, ListedTime(1).Val);
    EXPECT_EQ(ListedTime(0).Val, EncodeDateTime(2019, 11, 3, 17, 45, 12, 0).Val);
}

// The times are read back from the labels when the listing ends; an item
// whose label was put in place since reads that label.
TEST_F(FolderScanTest, ListedTimeFollowsTheLabelOfEachItem)
{
    Touch("a.bmp");
    Touch("b.bmp");
    SetModified(PathOf("a.bmp"), LocalTime(2020, 2, 29, 10, 0, 0));
    SetModified(PathOf("b.bmp"), LocalTime(2021, 3, 1, 11, 0, 0));
    ScanFolder(Folder);
    ASSERT_EQ(ListedNames(), (std::vector<String>{"a.bmp", "b.bmp"}));

    // Item 0 gets a new label. ListedTime must read the item's current object, not a time
    // remembered from the scan.
    auto* replaced = new TLabel(Application);
    replaced->SetCaption(DateTimeToStr(EncodeDateTime(2019, 1, 2, 3, 4, 5, 0)));
    FolderFiles->SetObject(0, replaced);
    auto* added = new TLabel(Application);
    added->SetCaption("not a date");
    // An added item whose caption is not a date makes ListedTime throw EConvertError.
    FolderFiles->AddObject("c.bmp", added);

    EXPECT_EQ(ListedTime(0).Val, EncodeDateTime(2019, 1, 2, 3, 4, 5, 0).Val);
    EXPECT_EQ(ListedTime(1).Val, EncodeDateTime(2021, 3, 1, 11, 0, 0, 0).Val);
    EXPECT_THROW(ListedTime(2), EConvertError);
}

TEST_F(FolderScanTest, MissingFolderEmptiesTheListAndClosesTheCache)
{
    Touch("a.bmp");
    ScanFolder(Folder);
    // A copy of the first scan's labels is kept to compare against later.
    const std::vector<TLabel*> labels = DateLabels;
    WriteFileBytes(CacheFileName, {});
    // The open cache stream is expected to be closed and set to null when the folder is missing.
    CacheStream = new TFileStream(CacheFileName, fmOpenReadWrite);

    ScanFolder(Folder + "/missing");

    EXPECT_EQ(FolderFiles->Count(), 0);
    // A failed scan leaves DateLabels as the earlier scan left them.
    EXPECT_EQ(DateLabels, labels);
    EXPECT_EQ(CacheStream, nullptr);
    EXPECT_EQ(FolderPath, Folder + "/missing");
}

TEST_F(FolderScanTest, SecondScanReplacesTheListAndKeepsTheFirstLabels)
{
    Touch("a.bmp");
    Touch("b.bmp");
    ASSERT_EQ(mkdir(PathOf("sub").c_str(), 0700), 0);
    WriteFileBytes(PathOf("sub/c.png"), {'x'});
    ScanFolder(Folder);
    const std::vector<TLabel*> first = DateLabels;

    ScanFolder(PathOf("sub"));

    EXPECT_EQ(ListedNames(), std::vector<String>{"c.png"});
    ASSERT_EQ(DateLabels.size(), 1u);
    // The second scan's label is new, not reused from the first. The first scan's labels stay
    // owned by Application.
    EXPECT_EQ(std::find(first.begin(), first.end(), DateLabels[0]), first.end());
    for (TLabel* label : first) EXPECT_TRUE(OwnedByApplication(label));
}

// A folder large enough to be listed on two threads: each file keeps its own
// time (a minute and a second apart, in name order), the entries that are
// not images or not files are left out wherever they lie, and every label
// belongs to Application.
TEST_F(FolderScanTest, LargeFolderKeepsEachFilesOwnTime)
{
    const int count = 3000;
    // Files are 61 s apart, so neighbours differ in both minute and second.
    const time_t start = LocalTime(2021, 6, 1, 8, 0, 0);
    auto nameOf = [](int i) {
        char name[16];
        // The zero padding makes name order match number order, as in 00042.png.
        std::snprintf(name, sizeof name, "%05d.png", i);
        return String(name);
    };
    for (int i = 0; i < count; ++i) {
        Touch(nameOf(i));
        SetModified(PathOf(nameOf(i)), start + 61 * i);
    }
    // The first, middle and last files become folders, so entries to skip lie at the start, middle
    // and end of the listing.
    for (int i : {0, 1499, 2999}) {
        ASSERT_EQ(unlink(PathOf(nameOf(i)).c_str()), 0);
        ASSERT_EQ(mkdir(PathOf(nameOf(i)).c_str(), 0700), 0);
    }
    Touch("notes.txt");

    ScanFolder(Folder);

    // 3000 files minus the three folders leaves 2997 items; notes.txt is not listed either.
    ASSERT_EQ(FolderFiles->Count(), count - 3);
    ASSERT_EQ(DateLabels.size(), size_t(count - 3));
    int listed = 0;
    for (int i = 0; i < count; ++i) {
        if (i == 0 || i == 1499 || i == 2999) continue;
        ASSERT_EQ(FolderFiles->Strings(listed), nameOf(i));
        // Worked example: i=2000 gives 28800+122000=150800 s. That is day 2, hour 41%24=17, minute
        // 2513%60=53, second 20.
        const int second = 8 * 3600 + 61 * i;
        const TDateTime expected =
            EncodeDateTime(2021, 6, 1 + second / 86400, second / 3600 % 24, second / 60 % 60, second % 60, 0);
        EXPECT_EQ(ListedTime(listed).Val, expected.Val) << i;
        ++listed;
    }
    EXPECT_TRUE(OwnedByApplication(static_cast<TLabel*>(FolderFiles->Objects(0))));
    // count - 4 = 2996 is the last index.
    EXPECT_TRUE(OwnedByApplication(static_cast<TLabel*>(FolderFiles->Objects(count - 4))));
}

// A listing reads and sorts the names at once and describes the files
// afterwards: a file that goes, or becomes a folder, before its turn is left
// out as a scan would leave it out, and every other file keeps its own time.
TEST_F(FolderScanTest, FilesGoneBeforeTheirDescriptionAreLeftOut)
{
    // Enough for the gate to hold the thread with files left to describe.
    const int count = 600;
    const time_t start = LocalTime(2022, 1, 10, 9, 0, 0);
    auto nameOf = [](int i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%03d.bmp", i);
        return String(name);
    };
    for (int i = 0; i < count; ++i) {
        Touch(nameOf(i));
        // Times are start + i seconds with i below 600, so every file stays between 9:00 and
        // 9:09:59.
        SetModified(PathOf(nameOf(i)), start + i);
    }
    TDescriptionGate gate;
    // The gate's callback lets the test hold the listing partway through describing files.
    // WaitUntilHeld returns only once the listing is held.
    TFolderListing listing(Folder, gate.Callback());
    gate.WaitUntilHeld();
    // Described is how many files are done so far, so indices 0 to described-1 already have times.
    // Count is how many names were read, which is all 600.
    const size_t described = listing.Described();
    const size_t names = listing.Count();
    const std::vector<int> gone = {int(described) + 1, count - 1};
    const int folder = int(described) + 5;
    for (int i : gone) unlink(PathOf(nameOf(i)).c_str());
    unlink(PathOf(nameOf(folder)).c_str());
    mkdir(PathOf(nameOf(folder)).c_str(), 0700);
    gate.Release();
    // Complete finishes the description and fills FolderFiles and DateLabels.
    listing.Complete();

    EXPECT_EQ(names, size_t(count));
    ASSERT_GT(described, 0u);
    ASSERT_LT(described + 5, size_t(count - 1));
    std::vector<String> expected;
    for (int i = 0; i < count; ++i)
        if (i != folder && std::find(gone.begin(), gone.end(), i) == gone.end()) expected.push_back(nameOf(i));
    ASSERT_EQ(ListedNames(), expected);
    EXPECT_EQ(DateLabels.size(), expected.size());
    for (int k = 0; k < FolderFiles->Count(); ++k) {
        // The index is read back from the three digits of "f%03d.bmp". For example, f125 gives
        // 9:02:05.
        const int i = std::stoi(FolderFiles->Strings(k).substr(1, 3));
        EXPECT_EQ(ListedTime(k).Val, EncodeDateTime(2022, 1, 10, 9 + i / 3600, i / 60 % 60, i % 60, 0).Val) << i;
        EXPECT_TRUE(OwnedByApplication(static_cast<TLabel*>(FolderFiles->Objects(k))));
    }
    // Present is false for the files that vanished or became a folder, and true for index 0, which
    // was described before the gate held.
    for (int i : {gone[0], gone[1], folder}) EXPECT_FALSE(listing.Present(size_t(i))) << i;
    EXPECT_TRUE(listing.Present(0));
}

// A listing that completes after a later scan leaves that scan's list.
TEST_F(FolderScanTest, ListingOvertakenByALaterScanLeavesItsList)
{
    Touch("a.bmp");
    ASSERT_EQ(mkdir(PathOf("sub").c_str(), 0700), 0);
    WriteFileBytes(PathOf("sub/c.png"), {'x'});
    TFolderListing earlier(Folder);
    // FolderPath is set as soon as the listing is constructed, before Complete.
    EXPECT_EQ(FolderPath, Folder);

    ScanFolder(PathOf("sub"));
    const std::vector<TLabel*> labels = DateLabels;
    // Completing the earlier listing after a later scan must leave that scan's list, path and
    // labels untouched.
    earlier.Complete();

    EXPECT_EQ(ListedNames(), std::vector<String>{"c.png"});
    EXPECT_EQ(FolderPath, PathOf("sub"));
    EXPECT_EQ(DateLabels, labels);
    // The earlier listing still counts the one name it read, a.bmp.
    EXPECT_EQ(earlier.Count(), 1u);
}

TEST_F(FolderScanTest, FolderWithOrWithoutTrailingSlash)
{
    Touch("a.bmp");
    // A trailing slash is kept as given, and the listing is the same with or without it.
    ScanFolder(Folder + "/");
    EXPECT_EQ(FolderPath, Folder + "/");
    EXPECT_EQ(ListedNames(), std::vector<String>{"a.bmp"});

    ScanFolder(Folder);
    EXPECT_EQ(FolderPath, Folder);
    EXPECT_EQ(ListedNames(), std::vector<String>{"a.bmp"});
}

TEST_F(FolderScanTest, RootFolderIsListed)
{
    WriteFileBytes(CacheFileName, {});
    // A listing that fails closes the cache stream (see the missing-folder test), so a stream
    // still open after scanning "/" shows the listing succeeded.
    CacheStream = new TFileStream(CacheFileName, fmOpenReadWrite);

    ScanFolder("/");

    EXPECT_EQ(FolderPath, "/");
    EXPECT_NE(CacheStream, nullptr);  // the listing worked
}

}  // namespace
