/*
 * Tests for the main window's start-up, layout, File menu and close. Each test builds the window
 * through the MainWindowTest fixture's Open() and then checks the state that fixture exposes:
 * ThumbList, FolderFiles, CacheStream, AbortLoad and Errors. Start-up is checked against a
 * cache.dat beside the executable that is missing, empty or filled. Closing is checked for freeing
 * the catalogue and handing the cache file back.
 */
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <vector>

#include "WindowTestSupport.h"
#include "base/Lists.h"
#include "base/Streams.h"
#include "catalogue/FolderScan.h"
#include "catalogue/ThumbCache.h"
#include "graphics/Jpeg.h"
#include "tests/support/FileBytes.h"
#include "widgets/ExtCtrls.h"
#include "widgets/Menus.h"
#include "widgets/Simulate.h"

namespace {

// One start-up case: the bytes to write to cache.dat first, and whether the window should then
// report the cache as valid.
struct TStartCase {
    const char* Name;
    std::optional<String> Cache;  // none: no cache.dat at start
    bool Valid;
};

// Names the case in test listings.
void PrintTo(const TStartCase& c, std::ostream* os) { *os << c.Name; }

class StartTest : public MainWindowTest, public ::testing::WithParamInterface<TStartCase> {};

// Only non-empty content counts as a valid cache. Opening must never rewrite the file, and the
// stream starts at position 0 with the file's size, for example 9 for "not empty". A missing file
// must read back as empty afterwards. Both lists and the panel list start with no entries.
TEST_P(StartTest, OpensTheCacheBesideTheExecutable)
{
    const TStartCase& c = GetParam();
    if (c.Cache) WriteFileBytes(CacheFile(), *c.Cache);
    Open();

    EXPECT_EQ(Window->CacheValid, c.Valid);
    EXPECT_EQ(ReadFileBytes(CacheFile()), c.Cache.value_or(""));
    EXPECT_EQ(ThumbSize, 120);
    EXPECT_EQ(CacheFileName, CacheFile());
    ASSERT_NE(CacheStream, nullptr);
    EXPECT_EQ(CacheStream->Size(), static_cast<int64_t>(c.Cache.value_or("").size()));
    EXPECT_EQ(CacheStream->Position(), 0);
    EXPECT_EQ(ThumbList->Count(), 0);
    EXPECT_EQ(FolderFiles->Count(), 0);
    EXPECT_EQ(Window->PanelList->Count(), 0);
    EXPECT_FALSE(AbortLoad);
}

// The last argument names each instance after the case's Name, so the runs are listed as missing,
// empty and filled.
INSTANTIATE_TEST_SUITE_P(CacheFile, StartTest,
                         ::testing::Values(TStartCase{"missing", std::nullopt, false},
                                           TStartCase{"empty", String(), false},
                                           TStartCase{"filled", String("not empty"), true}),
                         [](const auto& info) { return String(info.param.Name); });

// The first window keeps cache.dat open, so a second window over it must throw EFOpenError. The
// message has to contain the cache path, and the first window's stream and the file's bytes must
// stay untouched.
TEST_F(MainWindowTest, SecondWindowOverTheSameCacheFailsWithTheOpenError)
{
    WriteFileBytes(CacheFile(), "records");
    Open();
    try {
        TForm1 second(Application);
        FAIL() << "the second window opened the cache";
    } catch (const EFOpenError& e) {
        EXPECT_NE(e.Message().find(CacheFile()), String::npos) << e.Message();
    }
    EXPECT_EQ(ReadFileBytes(CacheFile()), "records");
    ASSERT_NE(CacheStream, nullptr);
    // 7 is the length of "records", the bytes written before Open.
    EXPECT_EQ(CacheStream->Size(), 7);
}

TEST_F(MainWindowTest, WindowHasTheDesignedLayout)
{
    Open();
    // The window is shown and messages are pumped first, so that position, size and alignment are
    // checked after they have been applied.
    Window->Show();
    Application->ProcessMessages();

    EXPECT_EQ(Window->Left(), 221);
    EXPECT_EQ(Window->Top(), 119);
    EXPECT_EQ(Window->ClientWidth(), 407);
    EXPECT_EQ(Window->ClientHeight(), 252);
    EXPECT_FALSE(Window->BorderIcons().Contains(biMaximize));
    EXPECT_TRUE(Window->BorderIcons().Contains(biMinimize));
    EXPECT_FALSE(Window->HorzScrollBar()->Visible());
    EXPECT_EQ(Window->Font()->Name(), MSPGothicFontName);
    EXPECT_EQ(Window->Font()->Charset(), SHIFTJIS_CHARSET);
    EXPECT_EQ(Window->Font()->Height(), -12);
    EXPECT_EQ(Window->Font()->Color(), clWindowText);

    EXPECT_EQ(Window->Panel1->Parent(), Window);
    EXPECT_EQ(Window->Panel1->Align(), alClient);
    EXPECT_EQ(Window->Panel1->BevelOuter(), bvNone);
    EXPECT_EQ(Window->Panel1->Width(), 407);
    EXPECT_EQ(Window->Panel1->Height(), 252);

    EXPECT_EQ(Window->Menu(), Window->MainMenu1);
    ASSERT_EQ(Window->MainMenu1->Items()->Count(), 1);
    EXPECT_EQ(Window->MainMenu1->Items()->Items(0), Window->File1);
    EXPECT_EQ(Window->File1->Caption(), "File");
    // Load first, then the commands on the selected images with their keys.
    const struct {
        TMenuItem* Item;
        const char* Caption;
        TShortCut Keys;
    } items[] = {
        {Window->Load1, "Load", 0},
        {Window->Open1, "Open", VK_RETURN},
        {Window->Copy1, "Copy", scCtrl | 'C'},
        {Window->SelectAll1, "Select All", scCtrl | 'A'},
        {Window->MoveToTrash1, "Move to Trash", VK_DELETE},
    };
    // The loop below walks five entries, so the count is asserted first to keep it from indexing
    // past the menu.
    ASSERT_EQ(Window->File1->Count(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(items[i].Caption);
        EXPECT_EQ(Window->File1->Items(i), items[i].Item);
        EXPECT_EQ(items[i].Item->Caption(), items[i].Caption);
        EXPECT_EQ(items[i].Item->ShortCut(), items[i].Keys);
    }
}

// Opening the File menu must set AbortLoad so that a running load stops, and doing so reports no
// error.
TEST_F(MainWindowTest, OpeningTheFileMenuAsksALoadToStop)
{
    Open();
    Window->Show();
    Application->ProcessMessages();
    SimulateOpenMenu(Window->File1);
    EXPECT_TRUE(AbortLoad);
    SimulateCloseMenus();
    EXPECT_TRUE(Errors.empty());
}

// Records with and without thumbnails, a retired one, the folder list:
// closing frees them all (the sanitizers see any leak or double free) and
// gives cache.dat back to other opens.
TEST_F(MainWindowTest, ClosingReleasesTheCatalogueAndTheCacheFile)
{
    Open();
    Window->Show();
    for (int i = 0; i < 3; ++i) {
        auto* record = new TInfoList;
        record->FileName = "image" + std::to_string(i) + ".png";
        record->NameLength = static_cast<int32_t>(record->FileName.size());
        if (i != 1) record->Jpeg = new TJPEGImage;
        ThumbList->Add(record);
    }
    RetireRecord(static_cast<TInfoList*>(ThumbList->Items(2)));
    FolderFiles->Add("image0.png");

    SimulateWindowClose(Window);

    EXPECT_TRUE(AbortLoad);
    EXPECT_FALSE(Window->Showing());
    EXPECT_EQ(ThumbList, nullptr);
    EXPECT_EQ(FolderFiles, nullptr);
    EXPECT_EQ(CacheStream, nullptr);
    EXPECT_EQ(RetiredRecordCount(), 0);
    // Opening the file read-write succeeds only if the window's own stream has been released.
    EXPECT_NO_THROW(TFileStream(CacheFile(), fmOpenReadWrite));
    EXPECT_TRUE(Errors.empty());
}

// A second close can arrive in the pump of the first.
TEST_F(MainWindowTest, ReleasingTwiceIsHarmless)
{
    Open();
    ThumbList->Add(new TInfoList);
    bool canClose = true;
    // The second call finds the lists already gone. It must not free them again, and it must still
    // allow the close.
    Window->FormCloseQuery(Window, canClose);
    Window->FormCloseQuery(Window, canClose);
    EXPECT_TRUE(canClose);
    EXPECT_EQ(ThumbList, nullptr);
    EXPECT_EQ(CacheStream, nullptr);
}

}  // namespace
