// The first load draws each panel from the thumbnail it has just made, not
// from the image decoded again. The panel must still show what the image's
// own file path shows: the same texts, sizes and place, and a picture that is
// a good fit of the image.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <memory>

#include "WindowTestSupport.h"
#include "base/Streams.h"
#include "base/SysUtils.h"
#include "graphics/Canvas.h"
#include "graphics/ExifOrientation.h"
#include "graphics/Jpeg.h"
#include "graphics/Picture.h"
#include "png/PNGImage.h"
#include "tests/support/AreaReduction.h"
#include "tests/support/FileBytes.h"
#include "widgets/ExtCtrls.h"
#include "widgets/StdCtrls.h"

namespace {

namespace fs = std::filesystem;

// The suites' bitmaps, JPEG and PNG files, good and bad, copied into one
// folder; the suite's folder goes before each name.
void CopySuites(const String& folder)
{
    for (const char* suite : {"jpeg", "pngsuite", "bmpsuite/g", "bmpsuite/q", "bmpsuite/b"}) {
        const fs::path from = fs::path(THUMBVIEW_TESTDATA) / suite;
        ASSERT_TRUE(fs::is_directory(from)) << from;
        String prefix = suite;
        for (char& c : prefix)
            if (c == '/') c = '-';
        for (const auto& entry : fs::directory_iterator(from))
            if (entry.is_regular_file())
                fs::copy_file(entry.path(), fs::path(folder) / (prefix + "-" + entry.path().filename().string()));
    }
}

// The image as the viewer reads it at full size, upright, 24-bit.
std::unique_ptr<TBitmap> FullPicture(const String& fileName)
{
    auto picture = std::make_unique<TBitmap>();
    const String ext = ExtractFileExt(fileName);
    if (ext == ".jpg") {
        TJPEGImage jpeg;
        jpeg.LoadFromFile(fileName);
        TBitmap stored;
        jpeg.DecodeInto(&stored);
        stored.SetPixelFormat(pf24bit);
        TFileStream file(fileName, fmOpenRead);
        TurnUpright(stored, *picture, ExifOrientation(&file));
    } else if (ext == ".png") {
        TPNGImage png;
        png.LoadFromFile(fileName);
        picture->Assign(png.GetBitmap());
    } else {
        picture->LoadFromFile(fileName);
    }
    picture->SetPixelFormat(pf24bit);
    return picture;
}

// A photo-like picture: smooth gradients, fine noise and a few shapes.
void WritePhotoLike(const String& fileName, int width, int height)
{
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<uint8_t*>(bitmap.ScanLine(y));
        for (int x = 0; x < width; ++x) {
            const uint32_t noise = (uint32_t(x) * 2654435761u ^ uint32_t(y) * 2246822519u) >> 27;
            row[3 * x] = uint8_t(255 * x / width / 2 + noise);
            row[3 * x + 1] = uint8_t(255 * y / height / 2 + 60 + noise);
            row[3 * x + 2] = uint8_t(200 - 150 * (x + y) / (width + height) + noise);
        }
    }
    TCanvas* canvas = bitmap.Canvas();
    canvas->Brush()->SetColor(clMaroon);
    canvas->Ellipse(width / 8, height / 6, width / 2, height / 2);
    canvas->Brush()->SetColor(clYellow);
    canvas->FillRect(Rect(width * 5 / 8, height / 2, width * 7 / 8, height * 5 / 6));
    SaveImage(&bitmap, fileName);
}

// What the panel's picture shows, 24-bit.
std::unique_ptr<TBitmap> Shown(TThumbPanelEx* panel)
{
    auto shown = std::make_unique<TBitmap>();
    shown->Assign(panel->image->Picture()->Graphic());
    shown->SetPixelFormat(pf24bit);
    return shown;
}

using BuiltGridTest = MainWindowTest;

// Over the public suites, good and odd files alike: what each panel says
// and where its picture stands are what the file path gives.
TEST_F(BuiltGridTest, PanelsTellWhatTheirImageFilesWould)
{
    CopySuites(Folder.Path());
    Start();
    ChooseLoad();
    ASSERT_FALSE(Window->Load1->Enabled()) << "the load did not finish";

    const std::vector<TThumbPanelEx*> panels = Panels();
    int compared = 0;
    for (TThumbPanelEx* panel : panels) {
        const String path = Folder / panel->ImageFileName();
        SCOPED_TRACE(path);
        auto fromFile = std::make_unique<TThumbPanelEx>(nullptr);
        fromFile->SetWidth(panel->Width());
        fromFile->SetHeight(panel->Height());
        fromFile->SetImageFileName(path);
        try {
            fromFile->LoadGraphic();
        } catch (const Exception&) {
            continue;  // a thumbnail made where the full decoder refuses
        }
        EXPECT_EQ(panel->label->Caption(), fromFile->label->Caption());
        EXPECT_EQ(panel->ImageSize(), fromFile->ImageSize());
        EXPECT_EQ(panel->ImageDate(), fromFile->ImageDate());
        EXPECT_EQ(panel->ImageWidth(), fromFile->ImageWidth());
        EXPECT_EQ(panel->ImageHeight(), fromFile->ImageHeight());
        EXPECT_EQ(panel->FitWidth, fromFile->FitWidth);
        EXPECT_EQ(panel->FitHeight, fromFile->FitHeight);
        EXPECT_EQ(panel->image->Left(), fromFile->image->Left());
        EXPECT_EQ(panel->image->Top(), fromFile->image->Top());
        EXPECT_EQ(panel->image->Width(), panel->FitWidth);
        EXPECT_EQ(panel->image->Height(), panel->FitHeight);
        ++compared;
    }
    EXPECT_GE(compared, 200) << "the suites' good files should make panels";
    EXPECT_TRUE(Errors.empty()) << Errors.front();
}

// Photo-like pictures of each format, larger and smaller than a panel, wide
// and tall: each panel's picture is close to the picture reduced by area.
TEST_F(BuiltGridTest, PicturesAreGoodFitsOfTheirImages)
{
    const struct {
        const char* Name;
        int Width, Height;
    } images[] = {{"camera.jpg", 4000, 3000}, {"portrait.jpg", 900, 1600}, {"odd.jpg", 333, 251},
                  {"scan.png", 1000, 750},    {"strip.png", 640, 90},      {"icon.png", 90, 60},
                  {"screen.bmp", 1024, 768},  {"narrow.bmp", 127, 64},     {"tiny.bmp", 40, 30}};
    for (const auto& image : images) WritePhotoLike(Folder / image.Name, image.Width, image.Height);
    Start();
    ChooseLoad();
    ASSERT_FALSE(Window->Load1->Enabled()) << "the load did not finish";

    ASSERT_EQ(Panels().size(), std::size(images));
    for (TThumbPanelEx* panel : Panels()) {
        const String path = Folder / panel->ImageFileName();
        SCOPED_TRACE(path);
        const std::unique_ptr<TBitmap> full = FullPicture(path);
        EXPECT_EQ(panel->ImageWidth(), full->Width());
        EXPECT_EQ(panel->ImageHeight(), full->Height());
        TBitmap expected;
        ReduceByArea(*full, expected, panel->FitWidth, panel->FitHeight);
        const std::unique_ptr<TBitmap> shown = Shown(panel);
        ASSERT_EQ(shown->Width(), panel->FitWidth);
        ASSERT_EQ(shown->Height(), panel->FitHeight);
        EXPECT_LE(MeanAbsoluteDifference(*shown, expected), 10.0);
    }
    EXPECT_TRUE(Errors.empty()) << Errors.front();
}

}  // namespace
