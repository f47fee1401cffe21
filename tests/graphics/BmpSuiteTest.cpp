#include <QImage>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

#include "base/Streams.h"
#include "graphics/Bitmap.h"
#include "tests/support/DataCases.h"

// Every BMP of the public BMP suite, driven by the test data's cases.tsv:
// good files load and look like their reference rendering; questionable and
// bad ones either load (and then look right where a reference exists) or are
// refused with EInvalidGraphic. Anything else - another exception, a crash, a
// sanitizer report - fails.

namespace {

struct TBmpCase {
    String Path;  // relative to the test data folder
    String Expect;
    std::vector<String> References;
};

std::vector<String> Split(const String& text, const String& separator)
{
    std::vector<String> parts;
    size_t begin = 0;
    for (size_t at; (at = text.find(separator, begin)) != String::npos; begin = at + separator.size())
        parts.push_back(text.substr(begin, at - begin));
    parts.push_back(text.substr(begin));
    return parts;
}

std::vector<TBmpCase> ReadBmpCases()
{
    std::vector<TBmpCase> cases;
    for (const TDataCase& row : DataCases("bmp")) {
        TBmpCase c{row.Path, row.Expect, {}};
        if (!row.Reference.empty() && row.Reference != "-") c.References = Split(row.Reference, " or ");
        cases.push_back(c);
    }
    return cases;
}

// Where the bitmap differs from the reference by more than one step in a
// channel (16-bit references round their channels slightly differently), or
// an empty text when it matches.
String Difference(const TBitmap& bitmap, const String& reference)
{
    QImage image(QString::fromStdString(String(THUMBVIEW_TESTDATA) + "/" + reference));
    if (image.isNull()) return "reference " + reference + " cannot be read";
    image = image.convertToFormat(QImage::Format_ARGB32);
    if (image.width() != bitmap.Width() || image.height() != bitmap.Height()) {
        std::ostringstream text;
        text << reference << " is " << image.width() << " x " << image.height() << ", the bitmap " << bitmap.Width()
             << " x " << bitmap.Height();
        return text.str();
    }
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb want = image.pixel(x, y);
            // Alpha is dropped: a pixel that is not opaque shows its own colour.
            if (qAlpha(want) != 255) continue;
            const TColor got = bitmap.PixelColor(x, y);
            if (std::abs(qRed(want) - GetRValue(got)) > 1 || std::abs(qGreen(want) - GetGValue(got)) > 1 ||
                std::abs(qBlue(want) - GetBValue(got)) > 1) {
                std::ostringstream text;
                text << reference << " differs at (" << x << ", " << y << "): want " << std::hex << (want & 0xFFFFFF)
                     << ", got RGB " << int(GetRValue(got)) << "," << int(GetGValue(got)) << "," << int(GetBValue(got));
                return text.str();
            }
        }
    }
    return String();
}

// Files that load as their bytes say but look different in their reference
// rendering, and why.
const std::map<String, String> Departures = {
    {"bmpsuite/q/rgb24prof2.bmp", "embedded colour profiles are not applied"},
};

class BmpSuite : public ::testing::TestWithParam<TBmpCase> {};

TEST_P(BmpSuite, LoadsAsItsReferenceOrIsRefused)
{
    const TBmpCase& c = GetParam();
    TBitmap bitmap;
    bool loaded = false;
    String refusal;
    {
        TFileStream stream(String(THUMBVIEW_TESTDATA) + "/" + c.Path, fmOpenRead | fmShareDenyWrite);
        try {
            bitmap.LoadFromStream(&stream);
            loaded = true;
        } catch (const EInvalidGraphic& e) {
            refusal = e.Message();
        }
    }
    if (c.Expect == "ok") {
        ASSERT_TRUE(loaded) << refusal;
    }
    if (!loaded) {
        EXPECT_FALSE(refusal.empty());
        EXPECT_TRUE(bitmap.Empty()) << "a refused file must leave the bitmap as it was";
        return;
    }
    if (c.References.empty() || Departures.count(c.Path)) return;
    std::vector<String> differences;
    for (const String& reference : c.References) {
        const String difference = Difference(bitmap, reference);
        if (difference.empty()) return;
        differences.push_back(difference);
    }
    String all;
    for (const String& d : differences) all += d + "\n";
    ADD_FAILURE() << c.Path << " loads as format " << bitmap.PixelFormat() << " but matches no reference:\n" << all;
}

INSTANTIATE_TEST_SUITE_P(Files, BmpSuite, ::testing::ValuesIn(ReadBmpCases()), TNameInSuite());

// The table lists the whole suite, every kind of file in it, and each file
// is there: a missing or emptied data folder fails here instead of leaving
// the suite above with nothing to run.
TEST(BmpSuiteTable, ListsTheWholeSuite)
{
    const std::vector<TBmpCase> cases = ReadBmpCases();
    EXPECT_GE(cases.size(), 91u);
    std::map<String, int> kinds;
    std::vector<String> missing;
    for (const TBmpCase& c : cases) {
        ++kinds[c.Expect];
        if (!std::ifstream(String(THUMBVIEW_TESTDATA) + "/" + c.Path)) missing.push_back(c.Path);
    }
    for (const char* kind : {"ok", "ok-or-refuse", "refuse-or-survive"}) EXPECT_GT(kinds[kind], 0) << kind;
    EXPECT_TRUE(missing.empty()) << missing.size() << " files missing, the first " << missing.front();
}

}  // namespace
