/*
 * Checks which file names the thumbnail panel accepts and what it shows for a file.
 * SetImageFileName uses the name's extension and whether a regular file exists to set CanLoad,
 * ImageExt, ImageFileName and the caption. LoadGraphic then fills in the size and date text. The
 * date tests set a file's modification time and read the text back in several locales.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <sys/stat.h>
#include <utime.h>

#include "PanelTestSupport.h"
#include "base/DateTime.h"
#include "base/FileSystem.h"
#include "tests/support/InLocale.h"
#include "widgets/StdCtrls.h"

namespace {

struct TNameCase {
    const char* Name;  // in the test's folder; empty for an empty name
    bool Create;       // as a file
    bool Accepted;
    const char* Extension;  // ImageExt afterwards
};

void PrintTo(const TNameCase& c, std::ostream* os) { *os << '"' << c.Name << '"'; }

class SetImageFileNameTest : public PanelTest, public ::testing::WithParamInterface<TNameCase> {
protected:
    TempFolder Folder;
};

// A name is accepted only for an existing file whose last extension, in any case, is .bmp, .jpg,
// .jpeg, .png or .emf. ImageExt gets the lower-cased last extension even for a refused name.
TEST_P(SetImageFileNameTest, AcceptsExistingImageFilesOnly)
{
    const TNameCase& c = GetParam();
    // An empty Name gives an empty string, not the folder's path.
    const String name = *c.Name != '\0' ? Folder / c.Name : String();
    // These three bytes are not an image, since only the file's existence and name matter here.
    if (c.Create) WriteFileBytes(name, {1, 2, 3});
    Panel->SetImageFileName(name);
    EXPECT_EQ(Panel->CanLoad, c.Accepted);
    EXPECT_EQ(Panel->ImageExt, c.Extension);
    EXPECT_EQ(Panel->ImageFileName(), c.Accepted ? name : String());
    EXPECT_EQ(Panel->label->Caption(), c.Accepted ? String(c.Name) : String());
}

INSTANTIATE_TEST_SUITE_P(
    Names, SetImageFileNameTest,
    ::testing::Values(TNameCase{"", false, false, ""}, TNameCase{"missing.jpg", false, false, ".jpg"},
                      TNameCase{"paint.pcx", true, false, ".pcx"}, TNameCase{"noext", true, false, ""},
                      TNameCase{"a.bmp", true, true, ".bmp"}, TNameCase{"PHOTO.JPG", true, true, ".jpg"},
                      TNameCase{"Pic.PNG", true, true, ".png"}, TNameCase{"scan.Jpeg", true, true, ".jpeg"},
                      TNameCase{"chart.emf", true, true, ".emf"}, TNameCase{"x.png.txt", true, false, ".txt"}));

TEST_F(PanelTest, AFolderWithAnImageExtensionIsRefused)
{
    TempFolder folder;
    // Because it is a folder, the name is refused although its extension passes.
    ASSERT_EQ(mkdir((folder / "album.jpg").c_str(), 0755), 0);
    Panel->SetImageFileName(folder / "album.jpg");
    EXPECT_FALSE(Panel->CanLoad);
    EXPECT_EQ(Panel->ImageFileName(), "");
}

TEST_F(PanelTest, ABareNameIsLookedUpInTheCurrentFolder)
{
    TempFolder folder;
    WriteFileBytes(folder / "here.bmp", {0});
    const String previous = GetCurrentDir();
    ASSERT_TRUE(SetCurrentDir(folder.Path()));
    Panel->SetImageFileName("here.bmp");
    // The current folder is restored straight after the call, before any check runs.
    SetCurrentDir(previous);
    EXPECT_TRUE(Panel->CanLoad);
    // The bare name is kept as given, not made absolute.
    EXPECT_EQ(Panel->ImageFileName(), "here.bmp");
    EXPECT_EQ(Panel->label->Caption(), "here.bmp");
}

TEST_F(PanelTest, ARefusedNameLoadsNothing)
{
    TempFolder folder;
    WriteFileBytes(folder / "paint.pcx", {10, 5, 1, 8});
    Panel->SetImageFileName(folder / "paint.pcx");
    const TRect before = ImageBounds();
    Panel->LoadGraphic();
    EXPECT_EQ(ImageBounds(), before);
    EXPECT_EQ(Panel->ImageSize(), "");
    EXPECT_EQ(Surface(), nullptr);
}

// Files named .png without the PNG signature: they are measured and dated,
// and show no picture.
class FileFactsTest : public PanelTest {
protected:
    String NotAPng(size_t bytes)
    {
        // Each call rewrites the same file, so the size loop measures one file at each size.
        const String name = Folder / "data.png";
        WriteFileBytes(name, std::vector<uint8_t>(bytes, 'x'));
        return name;
    }

    TempFolder Folder;
};

TEST_F(FileFactsTest, SizeTextIsKilobytesRoundedUp)
{
    const std::pair<size_t, const char*> cases[] = {
        {0, "0KB"}, {1, "1KB"}, {1024, "1KB"}, {1025, "2KB"}, {10 * 1024 + 1, "11KB"}};
    for (const auto& [bytes, text] : cases) {
        Panel->SetImageFileName(NotAPng(bytes));
        Panel->LoadGraphic();
        EXPECT_EQ(Panel->ImageSize(), text) << bytes << " bytes";
    }
}

// The date text of a file last written at the given local time.
String DateTextOf(TThumbPanelEx* panel, const String& name, int year, int month, int day, int hour, int minute,
                  int second)
{
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // A tm_isdst of -1 lets mktime decide whether daylight saving applies on that date.
    local.tm_isdst = -1;
    // The access and modification times are set to the same moment.
    const utimbuf times{std::mktime(&local), std::mktime(&local)};
    EXPECT_EQ(utime(name.c_str(), &times), 0);
    panel->SetImageFileName(name);
    panel->LoadGraphic();
    return panel->ImageDate();
}

// The panel's date text of a file is its full date text less the last three
// bytes: the seconds, or at midnight the end of the date.
struct TDateCutCase {
    const char* Locale;
    const char* AfterNoon;  // 2019-11-30 14:25:36
    const char* Midnight;   // 2021-03-07 00:00:00
};

void PrintTo(const TDateCutCase& c, std::ostream* os) { *os << c.Locale; }

class DateCutTest : public PanelTest, public ::testing::WithParamInterface<TDateCutCase> {};

TEST_P(DateCutTest, DateTextLosesItsLastThreeBytes)
{
    const TDateCutCase& c = GetParam();
    ExpectInLocale(c.Locale, [&] {
        TempFolder folder;
        const String name = folder / "data.png";
        WriteFileBytes(name, {'x'});
        return Mismatch("afternoon", DateTextOf(Panel, name, 2019, 11, 30, 14, 25, 36), c.AfterNoon) +
               Mismatch("midnight", DateTextOf(Panel, name, 2021, 3, 7, 0, 0, 0), c.Midnight);
    });
}

// In the C locale the midnight date 03/07/2021 loses its last three bytes and becomes 03/07/2.
// Each afternoon text loses ":36".
INSTANTIATE_TEST_SUITE_P(Locales, DateCutTest,
                         ::testing::Values(TDateCutCase{"C.UTF-8", "11/30/2019 14:25", "03/07/2"},
                                           TDateCutCase{"de_DE.UTF-8", "30.11.2019 14:25", "07.03.2"},
                                           TDateCutCase{"ja_JP.UTF-8", "2019年11月30日 14:25", "2021年03月07"}));

TEST_F(FileFactsTest, AFileWithoutThePngSignatureShowsNothing)
{
    Panel->SetImageFileName(NotAPng(100));
    EXPECT_NO_THROW(Panel->LoadGraphic());
    EXPECT_EQ(Panel->ImageWidth(), 0);
    EXPECT_EQ(Panel->ImageHeight(), 0);
    // An empty picture fits and is placed at the centre with no area.
    EXPECT_EQ(ImageBounds(), Bounds(60, 55, 0, 0));
    EXPECT_EQ(Panel->label->Caption(), "data.png");
    EXPECT_FALSE(Panel->Repaint);
}

}  // namespace
