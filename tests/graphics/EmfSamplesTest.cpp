/*
 * Loads every .emf sample and draws it fitted into a 480-pixel box over white. A damaged sample
 * must either draw or be refused with EInvalidGraphic. Each rendering is then reduced to a 120 x
 * 120 thumbnail and compared with two sets of reference PNG renderings by mean absolute channel
 * difference. When EMF_RENDER_DIR is set, side-by-side comparison sheets are saved there as well.
 */
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/Canvas.h"
#include "graphics/Metafile.h"

namespace {

// Adjacent string literals are joined, so THUMBVIEW_TESTDATA must expand to a string literal.
const std::string Samples = THUMBVIEW_TESTDATA "/emf";
const std::string References = THUMBVIEW_TESTDATA "/emf-reference";

std::vector<std::filesystem::path> MetafilesIn(const std::string& folder)
{
    std::vector<std::filesystem::path> files;
    // directory_iterator throws if the folder does not exist, so a missing folder errors the test
    // rather than yielding an empty list.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string ext = entry.path().extension().string();
        // Only these two spellings of the extension match; a mixed-case ".Emf" is skipped.
        if (entry.is_regular_file() && (ext == ".emf" || ext == ".EMF")) files.push_back(entry.path());
    }
    // Sorted because directory_iterator order is unspecified, which keeps the printed table and
    // any failure order stable.
    std::sort(files.begin(), files.end());
    return files;
}

// The metafile over white at its own size, or scaled down to fit a box of
// side `box` keeping its aspect, as the reference renderings were made.
QImage RenderFitted(TMetafile& metafile, int box)
{
    // The 1.0 term keeps small pictures at their own size. For example, a 960 x 480 picture in a
    // 480 box gets min(0.5, 1.0, 1.0) = 0.5 and comes out 480 x 240, while a 100 x 50 picture
    // stays 100 x 50.
    double scale = std::min({double(box) / metafile.Width(), double(box) / metafile.Height(), 1.0});
    // The floor of 1 keeps a very thin picture drawable: 2000 x 1 scaled by 0.24 rounds to a
    // height of 0, which becomes 1.
    int width = std::max(1, int(std::lround(metafile.Width() * scale)));
    int height = std::max(1, int(std::lround(metafile.Height() * scale)));
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(width, height);
    bitmap.Canvas()->StretchDraw(Rect(0, 0, width, height), &metafile);
    QImage image(width, height, QImage::Format_RGB32);
    // Copies pixel by pixel through PixelColor, so the QImage gets the same colours without
    // depending on the bitmap's memory layout.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            TColor c = bitmap.PixelColor(x, y);
            image.setPixel(x, y, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
        }
    return image;
}

QImage Thumbnail(const QImage& image)
{
    // Painting onto white turns transparent areas of a reference PNG into the same white
    // background the renderings use.
    QImage white(image.size(), QImage::Format_RGB32);
    white.fill(Qt::white);
    QPainter(&white).drawImage(0, 0, image);
    return white.scaled(120, 120, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Mean absolute difference per channel, the reference scaled to the
// rendering's size.
double Difference(const QImage& rendering, const QImage& reference)
{
    // Stretching ignores aspect, so thumbnails that differ by a pixel after rounding can still be
    // compared position by position.
    QImage ref = reference.scaled(rendering.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < rendering.height(); ++y)
        for (int x = 0; x < rendering.width(); ++x) {
            QRgb a = rendering.pixel(x, y), b = ref.pixel(x, y);
            sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        }
    // The result ranges from 0 (identical) to 255, since the sum covers three channels of every
    // pixel.
    return sum / (3.0 * rendering.width() * rendering.height());
}

TEST(EmfSamples, EveryFileLoadsAndDraws)
{
    // The known count, so that a missing or emptied folder fails.
    ASSERT_GE(MetafilesIn(Samples).size(), 60u);
    for (const auto& file : MetafilesIn(Samples)) {
        SCOPED_TRACE(file.filename().string());
        TMetafile metafile;
        ASSERT_NO_THROW(metafile.LoadFromFile(file.string()));
        EXPECT_GE(metafile.Width(), 1);
        EXPECT_GE(metafile.Height(), 1);
        // A throw while drawing fails this file without ending the loop, unlike the load assertion
        // above.
        EXPECT_NO_THROW(RenderFitted(metafile, 480));
    }
}

TEST(EmfSamples, DamagedFilesDrawWhatTheyCanOrAreRefused)
{
    // At least 21 damaged files, so an emptied folder fails.
    ASSERT_GE(MetafilesIn(Samples + "/corrupt").size(), 21u);
    std::vector<std::string> refused;
    for (const auto& file : MetafilesIn(Samples + "/corrupt")) {
        TMetafile metafile;
        try {
            metafile.LoadFromFile(file.string());
        } catch (const EInvalidGraphic&) {
            refused.push_back(file.filename().string());
            continue;
        }
        // Accepted files must draw without throwing; their pixels are not checked.
        RenderFitted(metafile, 480);
    }
    // The two whose header record is no valid header.
    EXPECT_NE(std::find(refused.begin(), refused.end(), "l2s_bad_corrupted_2014-12-02-215338.emf"), refused.end());
    EXPECT_NE(std::find(refused.begin(), refused.end(), "l2s_bad_corrupted_2014-12-02-215428.emf"), refused.end());
}

// Thumbnails (fitted into 120 x 120) against the two reference renderings:
// most files must come within 10 of one of them.
TEST(EmfSamples, ThumbnailsAgreeWithReferenceRenderings)
{
    // Optional folder for comparison sheets. It must already exist, because the result of each
    // save is ignored.
    const char* saveTo = std::getenv("EMF_RENDER_DIR");
    int close = 0, total = 0;
    std::printf("%-36s %9s %9s\n", "file", "office", "inkscape");
    for (const auto& file : MetafilesIn(Samples)) {
        TMetafile metafile;
        metafile.LoadFromFile(file.string());
        QImage rendering = RenderFitted(metafile, 480);
        QImage thumbnail = Thumbnail(rendering);
        std::string stem = file.stem().string();
        QImage office(QString::fromStdString(References + "/libreoffice/" + stem + ".png"));
        QImage inkscape(QString::fromStdString(References + "/inkscape/" + stem + ".png"));
        // One missing reference ends the whole test, since the count below would otherwise be too
        // small to mean anything.
        ASSERT_FALSE(office.isNull() || inkscape.isNull()) << stem;
        double toOffice = Difference(thumbnail, Thumbnail(office));
        double toInkscape = Difference(thumbnail, Thumbnail(inkscape));
        // A file agrees when it is within 10 (on a 0 to 255 scale) of either reference; the two
        // are not required to match each other.
        bool agrees = std::min(toOffice, toInkscape) <= 10;
        close += agrees;
        ++total;
        std::printf("%-36s %9.1f %9.1f%s\n", stem.c_str(), toOffice, toInkscape, agrees ? "" : "  *");
        if (saveTo) {
            // Side by side: this rendering, LibreOffice's, Inkscape's.
            QImage sheet(3 * 480, 480, QImage::Format_RGB32);
            // Grey shows wherever a scaled reference or a smaller rendering leaves part of its 480
            // x 480 slot empty.
            sheet.fill(Qt::gray);
            QPainter painter(&sheet);
            painter.drawImage(0, 0, rendering);
            painter.drawImage(480, 0, office.scaled(480, 480, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            painter.drawImage(960, 0, inkscape.scaled(480, 480, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            painter.end();
            sheet.save(QString::fromStdString(std::string(saveTo) + "/" + stem + ".png"));
        }
    }
    std::printf("%d of %d within 10\n", close, total);
    EXPECT_GE(total, 60);
    // Integer form of 85 percent: with 60 files, 51 must agree, since 5100 >= 5100.
    EXPECT_GE(close * 100, total * 85);
}

}  // namespace
