/*
 * Tests TPicture, which picks a graphic class from a file's extension through a registry, keeps
 * copies of the graphics it is given and reports their changes. It also tests TSharedImage
 * reference counting, TGraphic::Equals, and saving and loading through files. TempFolder gives
 * each test its own files. TTestGraphic is registered under its own extension to show that the
 * registry chooses it.
 */
#include <fstream>
#include <gtest/gtest.h>

#include "GraphicsTestSupport.h"
#include "base/Exceptions.h"
#include "base/Streams.h"
#include "graphics/Bitmap.h"
#include "graphics/Graphic.h"
#include "graphics/Picture.h"

namespace {

void SaveBitmapFile(const String& fileName, int width, int height, TColor color)
{
    TBitmap bitmap;
    MakeBitmap(bitmap, pf24bit, width, height, color);
    bitmap.SaveToFile(fileName);
}

TEST(PictureRegistry, LoadsBmpByItsExtensionInAnyCase)
{
    TempFolder folder;
    // The upper-case extension must still find the bitmap class; before loading, the picture has
    // no graphic and a zero size.
    SaveBitmapFile(folder / "Stripes.BMP", 5, 3, clRed);
    TPicture picture;
    EXPECT_EQ(picture.Width(), 0);
    EXPECT_EQ(picture.Height(), 0);
    EXPECT_EQ(picture.Graphic(), nullptr);
    picture.LoadFromFile(folder / "Stripes.BMP");
    auto* bitmap = dynamic_cast<TBitmap*>(picture.Graphic());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(picture.Width(), 5);
    EXPECT_EQ(picture.Height(), 3);
    EXPECT_EQ(bitmap->PixelColor(4, 2), clRed);
}

TEST(PictureRegistry, AnUnknownExtensionIsNamed)
{
    TempFolder folder;
    SaveBitmapFile(folder / "photo.PCX", 2, 2, clRed);
    TPicture picture;
    try {
        picture.LoadFromFile(folder / "photo.PCX");
        FAIL() << "a .pcx file loaded";
    } catch (const EInvalidGraphic& e) {
        // The message shows the extension in lower case, although the file name uses .PCX.
        EXPECT_EQ(e.Message(), "Unknown picture file extension (.pcx)");
    }
}

TEST(PictureRegistry, AFailedLoadKeepsThePictureItHad)
{
    TempFolder folder;
    SaveBitmapFile(folder / "good.bmp", 4, 4, clBlue);
    std::ofstream(folder / "bad.bmp") << "BM this is no bitmap";
    TPicture picture;
    picture.LoadFromFile(folder / "good.bmp");
    // Bad content throws EInvalidGraphic and a missing file throws EFOpenError; in both cases the
    // picture keeps the 4x4 bitmap it had.
    EXPECT_THROW(picture.LoadFromFile(folder / "bad.bmp"), EInvalidGraphic);
    EXPECT_THROW(picture.LoadFromFile(folder / "missing.bmp"), EFOpenError);
    EXPECT_EQ(picture.Width(), 4);
}

// A graphic class of the test's own, registered the way the JPEG and EMF
// classes register themselves.
class TTestGraphic : public TBitmap {
public:
    TGraphic* Create() const override { return new TTestGraphic; }
    void LoadFromStream(TStream* stream) override
    {
        (void)stream;
        // The content is ignored and the size set to 7x9, so the test can tell that this class did
        // the loading.
        SetSize(7, 9);
    }
};

TEST(PictureRegistry, RegisteredClassesAreChosenByExtension)
{
    // The class is registered as ".Tst", looked up as "tst" and loaded from "x.TST": the test
    // expects case and the leading dot not to matter.
    TPicture::RegisterFileFormat(".Tst", "Test pictures", []() -> TGraphic* { return new TTestGraphic; });
    EXPECT_EQ(TPicture::FileFormatDescription("tst"), "Test pictures");
    TempFolder folder;
    std::ofstream(folder / "x.TST") << "anything";
    TPicture picture;
    picture.LoadFromFile(folder / "x.TST");
    EXPECT_NE(dynamic_cast<TTestGraphic*>(picture.Graphic()), nullptr);
    EXPECT_EQ(picture.Width(), 7);
    EXPECT_EQ(picture.Height(), 9);
}

TEST(Picture, AssignAndSetGraphicKeepCopies)
{
    TBitmap bitmap;
    MakeBitmap(bitmap, pf24bit, 3, 2, clGreen);
    TPicture picture;
    int changes = 0;
    picture.SetOnChange([&](TObject*) { ++changes; });
    // SetGraphic stores a copy, not the bitmap itself, and fires OnChange once; resizing the
    // picture's copy fires it again and leaves the source at width 3.
    picture.SetGraphic(&bitmap);
    ASSERT_NE(picture.Graphic(), nullptr);
    EXPECT_NE(picture.Graphic(), &bitmap);
    EXPECT_EQ(picture.Width(), 3);
    EXPECT_EQ(changes, 1);
    picture.Bitmap()->SetWidth(5);
    EXPECT_EQ(changes, 2) << "changes of the graphic reach the picture";
    EXPECT_EQ(bitmap.Width(), 3);

    TPicture other;
    // Assign copies the graphic as well; Assign(nullptr) clears it, and the size returns to 0.
    other.Assign(&picture);
    EXPECT_EQ(other.Width(), 5);
    EXPECT_NE(other.Graphic(), picture.Graphic());
    other.Assign(nullptr);
    EXPECT_EQ(other.Graphic(), nullptr);
    EXPECT_EQ(other.Width(), 0);

    TBitmap target;
    target.Assign(&picture);
    EXPECT_EQ(target.Width(), 5);
}

TEST(Picture, BitmapReplacesAnyOtherGraphic)
{
    TPicture picture;
    // Bitmap() makes an empty bitmap when there is no graphic and hands back the same one on the
    // next call.
    TBitmap* bitmap = picture.Bitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(picture.Graphic(), bitmap);
    EXPECT_EQ(picture.Bitmap(), bitmap);
    EXPECT_TRUE(bitmap->Empty());
}

// A holder that counts its FreeHandle calls and its destruction.
class TCountedImage : public TSharedImage {
public:
    // The counters are held by reference, so they outlive the object and can be read after it has
    // destroyed itself.
    TCountedImage(int& freed, int& destroyed) : FFreed(freed), FDestroyed(destroyed) {}
    ~TCountedImage() override { ++FDestroyed; }

protected:
    void FreeHandle() override { ++FFreed; }

private:
    int& FFreed;
    int& FDestroyed;
};

TEST(SharedImage, TheLastReleaseFreesAndDestroys)
{
    int freed = 0, destroyed = 0;
    auto* image = new TCountedImage(freed, destroyed);
    // The count starts at 0; the release that takes it from 1 to 0 calls FreeHandle and destroys
    // the object, so the test never deletes it.
    EXPECT_EQ(image->RefCount(), 0);
    image->Reference();
    image->Reference();
    EXPECT_EQ(image->RefCount(), 2);
    image->Release();
    EXPECT_EQ(image->RefCount(), 1);
    EXPECT_EQ(freed + destroyed, 0);
    image->Release();
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(destroyed, 1);
}

TEST(Graphic, EqualsComparesClassAndContents)
{
    TBitmap a, b, c;
    MakeBitmap(a, pf24bit, 3, 3, clRed);
    MakeBitmap(b, pf24bit, 3, 3, clRed);
    MakeBitmap(c, pf24bit, 3, 3, clBlue);
    TTestGraphic other;
    MakeBitmap(other, pf24bit, 3, 3, clRed);
    EXPECT_TRUE(a.Equals(&b));
    EXPECT_FALSE(a.Equals(&c));
    // Equal pixels in an object of another class do not count as equal, and neither does a null
    // argument.
    EXPECT_FALSE(a.Equals(&other));
    EXPECT_FALSE(a.Equals(nullptr));
}

TEST(Graphic, FilesGoThroughStreams)
{
    TempFolder folder;
    TBitmap bitmap;
    MakeBitmap(bitmap, pf8bit, 6, 2, RGB(50, 50, 50));
    bitmap.SaveToFile(folder / "grey.bmp");
    TBitmap loaded;
    loaded.LoadFromFile(folder / "grey.bmp");
    // An 8-bit bitmap keeps its pixel format and grey value through a save and load.
    EXPECT_EQ(loaded.PixelFormat(), pf8bit);
    EXPECT_EQ(loaded.PixelColor(5, 1), RGB(50, 50, 50));
    EXPECT_THROW(loaded.LoadFromFile(folder / "none.bmp"), EFOpenError);
}

}  // namespace
