#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "PumpHook.h"
#include "WindowTestSupport.h"
#include "base/Lists.h"
#include "base/SysUtils.h"
#include "controls/ThumbPanelEx.h"
#include "graphics/Bitmap.h"
#include "graphics/Canvas.h"
#include "graphics/Jpeg.h"
#include "graphics/Picture.h"
#include "png/PNGImage.h"
#include "tests/support/CacheRecords.h"
#include "tests/support/FileBytes.h"
#include "widgets/ExtCtrls.h"
#include "widgets/Menus.h"
#include "widgets/Simulate.h"
#include "widgets/StdCtrls.h"

namespace {

// Four images of four colours, in folder order.
struct TImageFile {
    const char* Name;
    TColor Color;
};
const std::vector<TImageFile> Images = {{"a.bmp", clRed}, {"b.jpg", clLime}, {"c.png", clBlue}, {"d.bmp", clYellow}};

String AsString(const TBytes& bytes) { return String(bytes.begin(), bytes.end()); }

TRawRecord ParsedRecord(const String& record) { return ParseRecords(TBytes(record.begin(), record.end())).at(0); }

// cache.dat cut into its records by the record layout.
std::vector<String> Records(const String& file)
{
    std::vector<String> records;
    for (const TRawRecord& record : ParseRecords(TBytes(file.begin(), file.end())))
        records.push_back(AsString(record.Bytes()));
    return records;
}

String Joined(const std::vector<String>& records)
{
    String file;
    for (const String& record : records) file += record;
    return file;
}

String Thumbnail(const String& record) { return AsString(ParsedRecord(record).Jpeg); }

// The record with another thumbnail, its lengths made to match, so that
// LoadCache accepts it.
String WithThumbnail(const String& record, const String& jpeg)
{
    TRawRecord changed = ParsedRecord(record);
    changed.Jpeg.assign(jpeg.begin(), jpeg.end());
    return AsString(changed.Bytes());
}

// Where a marker first occurs.
size_t MarkerAt(const String& jpeg, uint8_t marker)
{
    for (size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (static_cast<uint8_t>(jpeg[i]) == 0xFF && static_cast<uint8_t>(jpeg[i + 1]) == marker) return i;
    ADD_FAILURE() << "no marker " << int(marker);
    return 0;
}

// The first byte of the entropy-coded data, after the scan header.
size_t ScanDataAt(const String& jpeg)
{
    const size_t sos = MarkerAt(jpeg, 0xDA);
    return sos + 2 + (static_cast<uint8_t>(jpeg[sos + 2]) << 8 | static_cast<uint8_t>(jpeg[sos + 3]));
}

String EndMarkerMadeStart(String jpeg)
{
    jpeg[jpeg.size() - 1] = '\xD8';
    return jpeg;
}

// The quantization tables become an application segment: the scan then
// uses tables that were never defined.
String QuantTablesRenamed(String jpeg)
{
    jpeg[MarkerAt(jpeg, 0xDB) + 1] = '\xE1';
    return jpeg;
}

String CutInTheScan(String jpeg)
{
    jpeg.resize((ScanDataAt(jpeg) + jpeg.size()) / 2);
    return jpeg;
}

String CutBeforeTheEndMarker(String jpeg)
{
    jpeg.resize(jpeg.size() - 2);
    return jpeg;
}

String StrayMarkerInTheScan(String jpeg, char marker)
{
    const size_t at = (ScanDataAt(jpeg) + jpeg.size() - 2) / 2;
    jpeg[at] = '\xFF';
    jpeg[at + 1] = marker;
    return jpeg;
}

String StrayStartMarker(String jpeg) { return StrayMarkerInTheScan(std::move(jpeg), '\xD8'); }
String StrayFrameMarker(String jpeg) { return StrayMarkerInTheScan(std::move(jpeg), '\xC0'); }
String StrayHuffmanMarker(String jpeg) { return StrayMarkerInTheScan(std::move(jpeg), '\xC4'); }
// libjpeg reads past this one with a warning only.
String StrayRestartMarker(String jpeg) { return StrayMarkerInTheScan(std::move(jpeg), '\xD0'); }

// A window over the four images, driven through its File menu.
class GridTestBase : public MainWindowTest {
protected:
    void WriteImages()
    {
        for (size_t i = 0; i < Images.size(); ++i)
            WriteSolidImage(Folder / Images[i].Name, Images[i].Color, static_cast<int>(i));
    }

    static TBitmap* Surface(TThumbPanelEx* panel) { return dynamic_cast<TBitmap*>(panel->image->Picture()->Graphic()); }

    // No picture at all, or only the blank surface a failed draw leaves.
    static bool ShowsNoPicture(TThumbPanelEx* panel)
    {
        TBitmap* surface = Surface(panel);
        if (surface == nullptr) return true;
        for (int y = 0; y < surface->Height(); ++y)
            for (int x = 0; x < surface->Width(); ++x)
                if (surface->Canvas()->Pixels(x, y) != clWhite) return false;
        return true;
    }

    // Within a JPEG's tolerance of the colour at (x, y) of the picture.
    static void ExpectColorAt(TThumbPanelEx* panel, int x, int y, TColor expected)
    {
        TBitmap* surface = Surface(panel);
        ASSERT_NE(surface, nullptr);
        const TColor actual = surface->Canvas()->Pixels(x, y);
        const auto close = [](int a, int b) { return a - b < 48 && b - a < 48; };
        EXPECT_TRUE(close(GetRValue(actual), GetRValue(expected)) && close(GetGValue(actual), GetGValue(expected)) &&
                    close(GetBValue(actual), GetBValue(expected)))
            << std::hex << actual << " at " << x << "," << y << ", not " << expected;
    }

    // One panel per image in the given order, each captioned with its name
    // and showing its colour, except the one at `other`, whose picture the
    // caller checks.
    void ExpectGrid(const std::vector<size_t>& order, size_t other = SIZE_MAX)
    {
        const std::vector<TThumbPanelEx*> panels = Panels();
        ASSERT_EQ(panels.size(), order.size());
        for (size_t i = 0; i < panels.size(); ++i) {
            const TImageFile& image = Images[order[i]];
            SCOPED_TRACE(image.Name);
            EXPECT_EQ(panels[i]->label->Caption(), image.Name);
            EXPECT_EQ(panels[i]->Parent(), Window);
            if (i != other) ExpectColorAt(panels[i], 20, 15, image.Color);
        }
    }
};

using TDamage = String (*)(String jpeg);

struct TDamagedThumbnail {
    const char* Name;
    TDamage Damage;
    // libjpeg draws what there is without an error, the rest grey.
    bool DrawsItsTop;
};

void PrintTo(const TDamagedThumbnail& c, std::ostream* os) { *os << c.Name; }

class DamagedThumbnailTest : public GridTestBase, public ::testing::WithParamInterface<TDamagedThumbnail> {};

// The second record of cache.dat keeps a header that reads, but its body is
// damaged. The load draws every record, the damaged one as its caption alone
// (or the part libjpeg draws of a thumbnail cut short), and cuts that record
// out of cache.dat; the next run makes it anew from its image, to the same
// bytes as before the damage.
TEST_P(DamagedThumbnailTest, IsDrawnWithoutAPictureAndMadeAnewByTheNextLoad)
{
    WriteImages();
    Start();
    ChooseLoad();
    CloseWindow();
    const std::vector<String> records = Records(ReadFileBytes(CacheFile()));
    ASSERT_EQ(records.size(), Images.size());
    std::vector<String> damaged = records;
    damaged[1] = WithThumbnail(records[1], GetParam().Damage(Thumbnail(records[1])));
    ASSERT_NE(damaged[1], records[1]);
    WriteFileBytes(CacheFile(), Joined(damaged));
    Start();
    ASSERT_TRUE(Window->CacheValid);

    ChooseLoad();

    EXPECT_TRUE(Errors.empty()) << Errors.front();
    ExpectGrid({0, 1, 2, 3}, 1);
    if (GetParam().DrawsItsTop)
        ExpectColorAt(Panels()[1], 4, 4, Images[1].Color);
    else
        EXPECT_TRUE(ShowsNoPicture(Panels()[1]));
    EXPECT_FALSE(Window->Load1->Enabled());
    EXPECT_EQ(ReadFileBytes(CacheFile()), records[0] + records[2] + records[3]);
    EXPECT_FALSE(FileExists(Folder / "tmp.dat"));

    Restart();
    ChooseLoad();

    EXPECT_TRUE(Errors.empty()) << Errors.front();
    EXPECT_EQ(ReadFileBytes(CacheFile()), records[0] + records[2] + records[3] + records[1]);
    ExpectGrid({0, 2, 3, 1});
}

INSTANTIATE_TEST_SUITE_P(
    Grid, DamagedThumbnailTest,
    ::testing::Values(TDamagedThumbnail{"end_marker_made_a_start_marker", EndMarkerMadeStart, false},
                      TDamagedThumbnail{"quantization_tables_renamed", QuantTablesRenamed, false},
                      TDamagedThumbnail{"cut_in_the_scan", CutInTheScan, true},
                      TDamagedThumbnail{"cut_before_the_end_marker", CutBeforeTheEndMarker, true},
                      TDamagedThumbnail{"stray_start_marker_in_the_scan", StrayStartMarker, false},
                      TDamagedThumbnail{"stray_frame_marker_in_the_scan", StrayFrameMarker, false},
                      TDamagedThumbnail{"stray_huffman_marker_in_the_scan", StrayHuffmanMarker, false},
                      TDamagedThumbnail{"stray_restart_marker_in_the_scan", StrayRestartMarker, true}),
    [](const auto& info) { return String(info.param.Name); });

// The File menu stops the grid after the damaged record's panel: the record
// is cut out all the same, and choosing Load again in the same run makes it
// anew.
class DamagedRecordTest : public GridTestBase {
protected:
    // A second run over a catalogue whose second record's thumbnail ends in
    // a start marker; the records as the first run wrote them.
    std::vector<String> StartOverADamagedSecondRecord()
    {
        WriteImages();
        Start();
        ChooseLoad();
        CloseWindow();
        const std::vector<String> records = Records(ReadFileBytes(CacheFile()));
        EXPECT_EQ(records.size(), Images.size());
        WriteFileBytes(CacheFile(), records[0] + WithThumbnail(records[1], EndMarkerMadeStart(Thumbnail(records[1]))) +
                                        records[2] + records[3]);
        Start();
        return records;
    }
};

TEST_F(DamagedRecordTest, StoppedGridStillCutsItOut)
{
    const std::vector<String> records = StartOverADamagedSecondRecord();
    ASSERT_EQ(records.size(), Images.size());
    TPumpHook hook(
        When([this] { return Window->PanelList->Count() == 2; }, [this] { SimulateOpenMenu(Window->File1); }));

    ChooseLoad();

    EXPECT_TRUE(hook.Done());
    EXPECT_TRUE(Errors.empty()) << Errors.front();
    EXPECT_TRUE(Window->Load1->Enabled());
    ASSERT_EQ(Panels().size(), 3u);
    EXPECT_TRUE(ShowsNoPicture(Panels()[1]));
    EXPECT_EQ(ReadFileBytes(CacheFile()), records[0] + records[2] + records[3]);

    SimulateCloseMenus();
    ChooseLoad();

    EXPECT_TRUE(Errors.empty()) << Errors.front();
    EXPECT_EQ(ReadFileBytes(CacheFile()), records[0] + records[2] + records[3] + records[1]);
    ExpectGrid({0, 2, 3, 1});
}

// Load chosen while the grid is two panels in, past the damaged record: the
// inner load lays the whole grid and cuts the record out; the outer one
// then adds nothing, so every place shows the file the inner load put there.
TEST_F(DamagedRecordTest, LoadChosenInsideTheGridLeavesTheInnerGridAsItIs)
{
    const std::vector<String> records = StartOverADamagedSecondRecord();
    ASSERT_EQ(records.size(), Images.size());
    TPumpHook hook(
        When([this] { return Window->PanelList->Count() == 2; }, [this] { SimulateChooseMenuItem(Window->Load1); }));

    ChooseLoad();

    EXPECT_TRUE(hook.Done());
    EXPECT_TRUE(Errors.empty()) << Errors.front();
    ExpectGrid({0, 1, 2, 3}, 1);
    EXPECT_TRUE(ShowsNoPicture(Panels()[1]));
    for (size_t i = 0; i < Panels().size(); ++i) {
        EXPECT_EQ(Panels()[i]->Left(), 8 + int(i % 3) * 128) << i;
        EXPECT_EQ(Panels()[i]->Top(), 8 + int(i / 3) * 128) << i;
    }
    EXPECT_FALSE(Window->Load1->Enabled());
    EXPECT_EQ(ReadFileBytes(CacheFile()), records[0] + records[2] + records[3]);
}

// What becomes of an image file between the scan and its panel.
using TChange = void (*)(const String& path);

void Remove(const String& path) { ASSERT_EQ(unlink(path.c_str()), 0) << path; }
void Overwrite(const String& path) { WriteFileBytes(path, "not an image at all"); }
void CutToItsFirstBytes(const String& path) { WriteFileBytes(path, ReadFileBytes(path).substr(0, 40)); }

struct TLostFile {
    const char* Name;
    size_t Index;  // in Images
    TChange Change;
};

void PrintTo(const TLostFile& c, std::ostream* os) { *os << c.Name; }

class LostFileTest : public GridTestBase, public ::testing::WithParamInterface<TLostFile> {};

// The build path draws each panel from the thumbnail it has just made, not
// from the file. One file changes once its record is written; its panel
// still shows the thumbnail made of it, and the grid goes on to its end.
TEST_P(LostFileTest, ShowsTheThumbnailMadeOfItAndTheGridGoesOn)
{
    const TLostFile& c = GetParam();
    WriteImages();
    Start();
    ASSERT_FALSE(Window->CacheValid);
    const String path = Folder / Images[c.Index].Name;
    TPumpHook hook(When([&] { return ThumbList->Count() > int(c.Index); }, [&] { c.Change(path); }));

    ChooseLoad();

    EXPECT_TRUE(hook.Done());
    EXPECT_TRUE(Errors.empty()) << Errors.front();
    ExpectGrid({0, 1, 2, 3});
    EXPECT_FALSE(Window->Load1->Enabled());
}

INSTANTIATE_TEST_SUITE_P(
    Grid, LostFileTest,
    ::testing::Values(TLostFile{"jpeg_gone", 1, Remove}, TLostFile{"jpeg_overwritten", 1, Overwrite},
                      TLostFile{"jpeg_cut_in_its_header", 1, CutToItsFirstBytes}, TLostFile{"png_gone", 2, Remove},
                      TLostFile{"png_cut_in_its_header", 2, CutToItsFirstBytes},
                      TLostFile{"bmp_overwritten", 3, Overwrite}, TLostFile{"bmp_cut_short", 3, CutToItsFirstBytes}),
    [](const auto& info) { return String(info.param.Name); });

}  // namespace
