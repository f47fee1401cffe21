/*
 * Tests a file of screen thumbnails kept beside the catalogue, named after the 240 size. A fixture
 * builds records in ThumbList, each holding a screen thumbnail of its own size. The tests hand
 * those thumbnails to a TScreenCatalogue with Take, look them up by name and modified time with
 * Find, and reopen the file to see what was written. KeepFor rewrites the file through a ".new"
 * work file. The file is opened exclusively, a damaged end is cut back to the last whole record,
 * and a link in place of either file is refused or left unwritten.
 */
#include <sys/stat.h>
#include <unistd.h>

#include "CacheTestSupport.h"
#include "base/Exceptions.h"
#include "catalogue/ScreenCatalogue.h"

namespace {

// The catalogue's records, each with a screen thumbnail that differs from
// the others' by its size.
class ScreenCatalogueTest : public CacheTest {
protected:
    // Tests remove some records from ThumbList; Records still lists them, so they are freed here
    // and would leak otherwise.
    void TearDown() override
    {
        // ThumbList's go with it.
        for (TInfoList* record : Records)
            if (ThumbList->IndexOf(record) < 0) FreeRecord(record);
        CacheTest::TearDown();
    }

    String ScreenFile() const { return Folder + "/thumbs-240.dat"; }

    // Each record lives in both Records and ThumbList, with a fixed SizeKB of 3 and NameLength
    // kept equal to the name's length.
    TInfoList* AddRecord(const String& name, double time)
    {
        auto* record = new TInfoList;
        record->FileName = name;
        record->NameLength = static_cast<int32_t>(name.size());
        record->Modified = TDateTime(time);
        record->SizeKB = 3;
        record->Jpeg = NewJpeg(JpegBytes());
        GiveScreenThumbnail(*record);
        Records.push_back(record);
        ThumbList->Add(record);
        return record;
    }

    void GiveScreenThumbnail(TInfoList& record)
    {
        // The argument grows by 10 with each record already added: 1000 for the first, 1010 for
        // the second, so no two screen thumbnails are the same.
        record.ScreenJpeg = NewJpeg(JpegBytes(1000 + 10 * static_cast<int>(Records.size())));
    }

    // The names of the records in the file, in file order.
    std::vector<String> NamesInFile() const
    {
        std::vector<String> names;
        for (const TRawRecord& raw : ParseRecords(ReadFileBytes<TBytes>(ScreenFile()))) names.push_back(raw.Name);
        return names;
    }

    std::vector<TInfoList*> Records;
};

TEST_F(ScreenCatalogueTest, TakenThumbnailsAreFoundAgainAfterReopening)
{
    TInfoList* a = AddRecord("a.jpg", 45000.5);
    TInfoList* b = AddRecord("b.jpg", 45001.5);
    {
        TScreenCatalogue screen(ScreenFile());
        screen.Take(*a);
        screen.Take(*b);
        // Take moves the thumbnail out of the record, yet the catalogue still finds it.
        EXPECT_EQ(a->ScreenJpeg, nullptr);
        EXPECT_NE(screen.Find(*a), nullptr);
    }
    // The first catalogue's scope has ended, so the file it held exclusively can be opened again.
    TScreenCatalogue screen(ScreenFile());
    EXPECT_EQ(NamesInFile(), (std::vector<String>{"a.jpg", "b.jpg"}));
    ASSERT_NE(screen.Find(*b), nullptr);
    EXPECT_EQ(screen.Find(*b)->Width(), 16);
    // The same name at another time is another file.
    b->Modified = TDateTime(45002.5);
    EXPECT_EQ(screen.Find(*b), nullptr);
}

TEST_F(ScreenCatalogueTest, KeepForCutsWhatStandsForNoRecord)
{
    TInfoList* kept = AddRecord("kept.jpg", 45000.5);
    TInfoList* changed = AddRecord("changed.jpg", 45000.5);
    TInfoList* gone = AddRecord("gone.jpg", 45000.5);
    TInfoList* damaged = AddRecord("damaged.jpg", 45000.5);
    TScreenCatalogue screen(ScreenFile());
    for (TInfoList* record : Records) screen.Take(*record);
    // A second thumbnail for the same record: the first stays.
    GiveScreenThumbnail(*kept);
    screen.Take(*kept);
    changed->Modified = TDateTime(45009.5);
    ThumbList->Remove(gone);

    // Only kept survives: changed no longer matches its time, gone is no longer in ThumbList, and
    // damaged's entry is passed in to be dropped.
    screen.KeepFor(*ThumbList, {screen.Find(*damaged)});

    EXPECT_EQ(NamesInFile(), std::vector<String>{"kept.jpg"});
    EXPECT_EQ(screen.Count(), 1);
    EXPECT_NE(screen.Find(*kept), nullptr);
    EXPECT_EQ(screen.Find(*damaged), nullptr);
    EXPECT_FALSE(FileExists(ScreenFile() + ".new"));
    // What comes after the rewrite is appended to the new file.
    GiveScreenThumbnail(*changed);
    screen.Take(*changed);
    EXPECT_EQ(NamesInFile(), (std::vector<String>{"kept.jpg", "changed.jpg"}));
}

TEST_F(ScreenCatalogueTest, ADamagedEndIsCutOff)
{
    TInfoList* a = AddRecord("a.jpg", 45000.5);
    {
        TScreenCatalogue screen(ScreenFile());
        screen.Take(*a);
    }
    const TBytes whole = ReadFileBytes<TBytes>(ScreenFile());
    TBytes damaged = whole;
    // Repeating the file's first 40 bytes leaves a partial record at the end, which opening must
    // cut off.
    damaged.insert(damaged.end(), whole.begin(), whole.begin() + 40);
    WriteFileBytes(ScreenFile(), damaged);

    TScreenCatalogue screen(ScreenFile());
    EXPECT_EQ(screen.Count(), 1);
    EXPECT_EQ(ReadFileBytes<TBytes>(ScreenFile()), whole);
}

TEST_F(ScreenCatalogueTest, HeldOpenExclusively)
{
    TScreenCatalogue screen(ScreenFile());
    // A second open while the first catalogue holds the file throws.
    EXPECT_THROW(TScreenCatalogue{ScreenFile()}, EFOpenError);
}

// Whatever is put in the place of the file or of its work file, nothing is
// written through it.
TEST_F(ScreenCatalogueTest, NeverWritesThroughALink)
{
    const String victim = Folder + "/victim";
    WriteFileBytes(victim, String("keep me"));
    ASSERT_EQ(symlink(victim.c_str(), ScreenFile().c_str()), 0);
    EXPECT_THROW(TScreenCatalogue{ScreenFile()}, EFOpenError);
    unlink(ScreenFile().c_str());
    ASSERT_EQ(symlink((Folder + "/nowhere").c_str(), ScreenFile().c_str()), 0);
    // A dangling link is refused as well, and its target is not created.
    EXPECT_THROW(TScreenCatalogue{ScreenFile()}, EFCreateError);
    EXPECT_FALSE(FileExists(Folder + "/nowhere"));
    unlink(ScreenFile().c_str());

    TInfoList* a = AddRecord("a.jpg", 45000.5);
    AddRecord("b.jpg", 45000.5);
    TScreenCatalogue screen(ScreenFile());
    for (TInfoList* record : Records) screen.Take(*record);
    // The work file's place now holds a link to victim before KeepFor rewrites; victim must keep
    // its bytes.
    ASSERT_EQ(symlink(victim.c_str(), (ScreenFile() + ".new").c_str()), 0);
    ThumbList->Remove(a);
    screen.KeepFor(*ThumbList);
    EXPECT_EQ(ReadFileBytes(victim), "keep me");
    EXPECT_EQ(NamesInFile(), std::vector<String>{"b.jpg"});
}

}  // namespace
