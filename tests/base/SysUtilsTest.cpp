/*
 * Checks the string and process helpers of base/SysUtils: splitting names into path, folder, file
 * name and extension, ASCII-only case conversion, case-insensitive comparison, integer formatting
 * and the command-line accessors. Comparison is checked three ways: on fixed pairs, under named
 * locales through ExpectInLocale, and for a consistent order over odd byte strings. SetCommandLine
 * changes process-wide state that ParamStr and ParamCount read afterwards.
 */
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "base/SysUtils.h"
#include "tests/base/InLocale.h"

namespace {

struct NameCase {
    const char* name;
    const char* path;
    const char* dir;
    const char* file;
    const char* ext;
};

TEST(FileNames, PartsOfNames)
{
    // Path keeps the trailing separator and Dir drops it except at the root: "a/b.c/d" gives
    // "a/b.c/" and "a/b.c". The extension comes from the last dot of the file-name part only. So
    // the dot in "b.c" is ignored, ".hidden" is all extension, and "name." gives a bare dot.
    const NameCase cases[] = {
        {"x.tar.bmp", "", "", "x.tar.bmp", ".bmp"},
        {"README", "", "", "README", ""},
        {"archive.png.txt", "", "", "archive.png.txt", ".txt"},
        {".hidden", "", "", ".hidden", ".hidden"},
        {"a/b.c/d", "a/b.c/", "a/b.c", "d", ""},
        {"/", "/", "/", "", ""},
        {"/x", "/", "/", "x", ""},
        {"a/b/", "a/b/", "a/b", "", ""},
        {"/pics/photo.JPEG", "/pics/", "/pics", "photo.JPEG", ".JPEG"},
        {"dir/name.", "dir/", "dir", "name.", "."},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(ExtractFilePath(c.name), c.path) << c.name;
        EXPECT_EQ(ExtractFileDir(c.name), c.dir) << c.name;
        EXPECT_EQ(ExtractFileName(c.name), c.file) << c.name;
        EXPECT_EQ(ExtractFileExt(c.name), c.ext) << c.name;
    }
}

TEST(Text, CaseConversionTouchesAsciiLettersOnly)
{
    // The punctuation sits just outside the ASCII letter ranges ('@' before 'A', '[' after 'Z',
    // '`' before 'a', '{' after 'z'), so an off-by-one range check would change it. Bytes of 0x80
    // and above must pass through unchanged.
    EXPECT_EQ(UpperCase("photo.jpg \xc3\xa9\xff@[`{"), "PHOTO.JPG \xc3\xa9\xff@[`{");
    EXPECT_EQ(LowerCase("PHOTO.JPG \xc3\x89\xff@[`{"), "photo.jpg \xc3\x89\xff@[`{");
}

// Reduces a comparison result to -1, 0 or 1, so the tests pin only its sign: 7 gives 1 - 0 = 1 and
// -3 gives 0 - 1 = -1.
int Sign(int v)
{
    return (v > 0) - (v < 0);
}

TEST(Text, CompareTextIgnoresCase)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"abc", "ABC", 0}, {"a.bmp", "B.png", -1}, {"B.png", "a.bmp", 1},
        {"", "a", -1},     {"photo", "Photo1", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Sign(AnsiCompareText(c.a, c.b)), c.sign) << c.a << " / " << c.b;
}

struct TFoldCase {
    const char* a;
    const char* b;
    int sign;
};

struct TLocaleFolding {
    const char* Locale;
    std::vector<TFoldCase> Cases;
};

void PrintTo(const TLocaleFolding& l, std::ostream* os) { *os << l.Locale; }

class CompareTextInLocale : public ::testing::TestWithParam<TLocaleFolding> {};

// Letters beyond ASCII fold to one case; the order beyond that is the
// locale's: code points in C.UTF-8, umlauts beside their letters in German.
TEST_P(CompareTextInLocale, FoldsNonAsciiLetters)
{
    const TLocaleFolding& l = GetParam();
    ExpectInLocale(l.Locale, [&l] {
        std::string failures;
        for (const TFoldCase& c : l.Cases)
            failures += Mismatch(std::string(c.a) + " / " + c.b, std::to_string(Sign(AnsiCompareText(c.a, c.b))),
                                 std::to_string(c.sign));
        return failures;
    });
}

// The first two pairs appear in both locales with sign 0, so folding must not depend on the
// locale. The ordering pairs differ: äpfel comes after zebra by code point but before Birne in
// German.
INSTANTIATE_TEST_SUITE_P(Locales, CompareTextInLocale,
                         ::testing::Values(TLocaleFolding{"C.UTF-8",
                                                          {{"été.png", "ÉTÉ.PNG", 0},
                                                           {"Ärger", "äRGER", 0},
                                                           {"ωμέγα", "ΩΜΈΓΑ", 0},
                                                           {"äpfel", "zebra", 1},
                                                           {"Zebra", "äpfel", -1}}},
                                           TLocaleFolding{"de_DE.UTF-8",
                                                          {{"été.png", "ÉTÉ.PNG", 0},
                                                           {"Ärger", "äRGER", 0},
                                                           {"äpfel", "Birne", -1},
                                                           {"Zebra", "ÄPFEL", 1}}}));

// A sort relies on a consistent order whatever the bytes.
TEST(Text, CompareTextIsAConsistentOrderForAnyBytes)
{
    // Seventeen texts, including lone high bytes and two with an embedded zero byte; the length
    // argument keeps the zero and what follows it. The loops check that each text equals itself,
    // that swapping arguments flips the sign, and that x <= y and y <= z give x <= z, over all
    // 4913 triples.
    const std::vector<String> texts = {
        "", "a", "A", "b", "ab", "\xff", "a\xff", "A\xff", "a\xfe", "\xc3", "\xc3\xa9", "\xc3\x89",
        "\xe2\x82", "z\xe2\x82\xac", String("a\0b", 3), String("a\0c", 3), "a\x01",
    };
    for (const String& x : texts) {
        EXPECT_EQ(AnsiCompareText(x, x), 0);
        for (const String& y : texts) {
            const int xy = Sign(AnsiCompareText(x, y));
            EXPECT_EQ(xy, -Sign(AnsiCompareText(y, x)));
            for (const String& z : texts) {
                const int yz = Sign(AnsiCompareText(y, z));
                if (xy <= 0 && yz <= 0) {
                    EXPECT_LE(AnsiCompareText(x, z), 0) << x << " / " << y << " / " << z;
                }
            }
        }
    }
}

TEST(Text, IntToStr)
{
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-42), "-42");
    // 5368709120 exceeds the 32-bit range, so this shows the value is not narrowed on the way.
    EXPECT_EQ(IntToStr(5368709120LL), "5368709120");
}

TEST(CommandLine, ParamStrGivesTheExecutableAndTheArguments)
{
    const String self = ParamStr(0);
    ASSERT_FALSE(self.empty());
    EXPECT_EQ(self[0], '/');
    EXPECT_EQ(ExtractFileName(self), "base_tests");
    struct stat st;
    EXPECT_EQ(stat(self.c_str(), &st), 0);

    char program[] = "program";
    char first[] = "first";
    char second[] = "second";
    char* argv[] = {program, first, second};
    // argv[0] here differs from the real executable, yet ParamStr(0) must still give the absolute
    // path found above. ParamCount is argc minus one, and indices outside 0..2 give an empty
    // string.
    SetCommandLine(3, argv);
    EXPECT_EQ(ParamCount(), 2);
    EXPECT_EQ(ParamStr(0), self);
    EXPECT_EQ(ParamStr(2), "second");
    EXPECT_EQ(ParamStr(3), "");
    EXPECT_EQ(ParamStr(-1), "");
}

}  // namespace
