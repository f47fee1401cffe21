// The window on a screen scaled to 200 %: each panel draws its picture from
// a thumbnail made for the screen's pixels, kept in a catalogue of its own;
// cache.dat is that of any screen.

#include <QImage>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "catalogue/CacheSync.h"
#include "catalogue/FolderScan.h"
#include "catalogue/ScreenCatalogue.h"
#include "graphics/Jpeg.h"
#include "tests/app/ScreenTestSupport.h"
#include "tests/support/CacheRecords.h"
#include "tests/support/FileBytes.h"

namespace {

// Before Qt starts, which it does with the first window.
const bool ScreenScaled = [] { return setenv("QT_SCALE_FACTOR", "2", 1) == 0; }();

void To24Bit(const QImage& image, TBitmap& bitmap)
{
    const QImage rgb = image.convertToFormat(QImage::Format_BGR888);
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(rgb.width(), rgb.height());
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(bitmap.ScanLine(y), rgb.constScanLine(y), static_cast<size_t>(rgb.width()) * 3);
}

QImage ToQImage(const TBitmap& bitmap)
{
    QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_BGR888);
    for (int y = 0; y < bitmap.Height(); ++y)
        std::memcpy(image.scanLine(y), bitmap.ScanLine(y), static_cast<size_t>(bitmap.Width()) * 3);
    return image;
}

class ScaledScreenTest : public ScreenWindowTest {
protected:
    // The screen catalogue's file: the only one under the user's cache.
    String ScreenCatalogueFile() const
    {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(UserCache.Path()))
            if (entry.path().filename() == "thumbs-240.dat") return entry.path().string();
        return String();
    }

    // The bytes of cache.dat that a build of the catalogue of the folder
    // gives when it makes no thumbnail for a screen.
    String CatalogueWithoutScreen(const String& folder)
    {
        ThumbSize = 120;
        ScreenThumbSize = 0;
        AbortLoad = false;
        CacheFileName = folder + "/cache.dat";
        ThumbList = new TList;
        FolderFiles = new TStringList;
        ScanFolder(folder);
        const bool built = BuildCache();
        CloseCacheStream(CacheStream);
        for (int i = 0; i < ThumbList->Count(); ++i) FreeRecord(static_cast<TInfoList*>(ThumbList->Items(i)));
        delete ThumbList;
        ThumbList = nullptr;
        delete FolderFiles;
        FolderFiles = nullptr;
        EXPECT_TRUE(built);
        return ReadFileBytes(CacheFileName);
    }

    // The names of the screen catalogue's records, in file order.
    std::vector<String> ScreenCatalogueNames() const
    {
        std::vector<String> names;
        for (const TRawRecord& raw : ParseRecords(ReadFileBytes<TBytes>(ScreenCatalogueFile())))
            names.push_back(raw.Name);
        return names;
    }
};

TEST_F(ScaledScreenTest, PanelsAreDrawnFromThumbnailsAtTheScreensPixels)
{
    TBitmap photo;
    FillWithSquares(photo, 1600, 1200);
    SaveImage(&photo, Folder / "squares.png");
    Start();
    ASSERT_EQ(Window->PixelRatio(), 2);
    ChooseLoad();
    ASSERT_TRUE(Errors.empty()) << Errors.front();
    ASSERT_EQ(Panels().size(), 1u);
    TThumbPanelEx* panel = Panels()[0];
    // The layout is in points, as on any screen.
    ASSERT_EQ(panel->FitWidth, 100);
    ASSERT_EQ(panel->FitHeight, 67);

    TBitmap shown, reference;
    GrabPicture(panel, shown);
    ASSERT_EQ(shown.Width(), 200);
    ASSERT_EQ(shown.Height(), 134);
    ReduceByArea(photo, reference, 200, 134);
    EXPECT_LE(MeanAbsoluteDifference(shown, reference), 12);

    // What the catalogue's own thumbnail gives when enlarged smoothly.
    auto* record = static_cast<TInfoList*>(ThumbList->Items(0));
    TBitmap small, enlarged;
    record->Jpeg->SetScale(jsFullSize);
    record->Jpeg->DecodeInto(&small);
    small.SetPixelFormat(pf24bit);
    To24Bit(ToQImage(small).scaled(200, 134, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), enlarged);
    EXPECT_GT(MeanAbsoluteDifference(enlarged, reference), 12);
}

TEST_F(ScaledScreenTest, CacheDatIsThatOfAScreenOfOnePixelAPoint)
{
    // Pictures that the decoder shrinks for the catalogue's thumbnail below
    // the screen's size, and some it does not; one turned by its EXIF tag.
    const struct {
        const char* Name;
        int Width, Height;
    } images[] = {
        {"a.jpg", 2400, 1800}, {"b.jpg", 1000, 750}, {"c.png", 640, 480},
        {"d.bmp", 300, 200},   {"e.jpg", 50, 40},    {"f.png", 90, 400},
    };
    int second = 0;
    for (const auto& image : images) {
        TBitmap bitmap;
        FillWithSquares(bitmap, image.Width, image.Height);
        SaveImage(&bitmap, Folder / image.Name);
        SetModified(Folder / image.Name, 1600000000 + ++second);
    }
    Start();
    ChooseLoad();
    ASSERT_TRUE(Errors.empty()) << Errors.front();
    CloseWindow();
    const auto scaled = ReadFileBytes(CacheFile());

    // The same folder's catalogue made without any thumbnail for a screen.
    TempFolder plain;
    second = 0;
    for (const auto& image : images) {
        std::filesystem::copy_file(std::string(Folder / image.Name), std::string(plain / image.Name));
        SetModified(plain / image.Name, 1600000000 + ++second);
    }
    EXPECT_TRUE(scaled == CatalogueWithoutScreen(plain.Path())) << "cache.dat differs";

    // And the screen catalogue holds a thumbnail for each record.
    TScreenCatalogue screen(ScreenCatalogueFile());
    EXPECT_EQ(screen.Count(), 6);
}

// A folder whose catalogue was made on a screen of one pixel a point: its
// panels show the catalogue's thumbnails at once, then those made for this
// screen as they come; cache.dat is left as it was, and the next run finds
// every thumbnail for the screen made.
TEST_F(ScaledScreenTest, AFolderKnownFromAnotherScreenGetsThumbnailsForThisOne)
{
    TBitmap photo;
    FillWithSquares(photo, 1600, 1200);
    SaveImage(&photo, Folder / "squares.png");
    WriteSolidImage(Folder / "red.bmp", clRed, 1);
    const String catalogue = CatalogueWithoutScreen(Folder.Path());

    Start();
    ChooseLoad();
    ASSERT_TRUE(Errors.empty()) << Errors.front();
    ASSERT_EQ(Panels().size(), 2u);
    EXPECT_LE(DistanceFromPhoto(Panels()[1], photo), 12);
    EXPECT_TRUE(ReadFileBytes(CacheFile()) == catalogue);

    Restart();
    const String screenCatalogue = ReadFileBytes(ScreenCatalogueFile());
    ChooseLoad();
    ASSERT_TRUE(Errors.empty()) << Errors.front();
    EXPECT_LE(DistanceFromPhoto(Panels()[1], photo), 12);
    EXPECT_EQ(ScreenCatalogueNames(), (std::vector<String>{"red.bmp", "squares.png"}));
    EXPECT_TRUE(ReadFileBytes(ScreenCatalogueFile()) == screenCatalogue);
}

// The folder followed live: a file copied in gets both thumbnails, and the
// screen catalogue loses a file's when it goes.
TEST_F(ScaledScreenTest, LiveChangesReachTheScreenCatalogue)
{
    WriteSolidImage(Folder / "a.bmp", clRed, 1);
    Start();
    ChooseLoad();
    ASSERT_TRUE(Errors.empty()) << Errors.front();

    TBitmap photo;
    FillWithSquares(photo, 800, 600);
    SaveImage(&photo, Folder / "b.png");
    ASSERT_TRUE(PumpUntil([&] { return Panels().size() == 2; }));
    EXPECT_LE(DistanceFromPhoto(Panels()[1], photo), 12);
    EXPECT_EQ(ScreenCatalogueNames(), (std::vector<String>{"a.bmp", "b.png"}));

    DeleteFile(Folder / "a.bmp");
    ASSERT_TRUE(PumpUntil([&] { return Panels().size() == 1; }));
    EXPECT_EQ(ScreenCatalogueNames(), std::vector<String>{"b.png"});
    ASSERT_TRUE(Errors.empty()) << Errors.front();
}

// A thumbnail for the screen that is damaged inside, though whole in its
// record, is found as its panel paints: it goes when the window closes, and
// the next load makes it again.
TEST_F(ScaledScreenTest, ADamagedThumbnailForTheScreenIsMadeAgain)
{
    TBitmap photo;
    FillWithSquares(photo, 1600, 1200);
    SaveImage(&photo, Folder / "squares.png");
    Start();
    ChooseLoad();
    CloseWindow();
    std::vector<TRawRecord> records = ParseRecords(ReadFileBytes<TBytes>(ScreenCatalogueFile()));
    ASSERT_EQ(records.size(), 1u);
    // Its entropy-coded data cut short, then the end-of-image marker.
    TBytes& jpeg = records[0].Jpeg;
    jpeg.resize(jpeg.size() * 2 / 3);
    jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    WriteFileBytes(ScreenCatalogueFile(), JoinRecords(records));

    Start();
    ChooseLoad();
    TBitmap shown;
    GrabPicture(Panels().at(0), shown);
    CloseWindow();
    EXPECT_TRUE(ScreenCatalogueNames().empty());

    Start();
    ChooseLoad();
    EXPECT_LE(DistanceFromPhoto(Panels().at(0), photo), 12);
    EXPECT_EQ(ScreenCatalogueNames(), std::vector<String>{"squares.png"});
    EXPECT_TRUE(Errors.empty()) << Errors.front();
}

}  // namespace
