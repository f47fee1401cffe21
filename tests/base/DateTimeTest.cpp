/*
 * Tests date and time values and their text. EncodeDateTime builds a day-count double,
 * DateTimeToStr writes it, and StrToDateTime or the TDateTime text constructor reads it back. A
 * round-trip suite covers midnight, a leap day, the ends of the year range and a negative value. A
 * locale suite compares the text with hand-written strings, and other tests cover parts, refusal
 * of malformed text with that text quoted, field checks, decoding precision and SYSTEMTIME
 * conversion.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/DateTime.h"
#include "base/Exceptions.h"
#include "base/FileSystem.h"
#include "tests/support/InLocale.h"

namespace {

struct Instant {
    int year, month, day, hour, min, sec, msec;
};

void PrintTo(const Instant& i, std::ostream* os)
{
    *os << i.year << "-" << i.month << "-" << i.day << " " << i.hour << ":" << i.min << ":" << i.sec << "." << i.msec;
}

class DateTextRoundTrip : public ::testing::TestWithParam<Instant> {};

TEST_P(DateTextRoundTrip, TextReadsBackToTheSameValue)
{
    const Instant i = GetParam();
    const TDateTime value = EncodeDateTime(i.year, i.month, i.day, i.hour, i.min, i.sec, i.msec);
    const String text = DateTimeToStr(value);
    // Only zero hour, minute and second count as midnight. Milliseconds never appear in the text,
    // so the 750 ms case also writes only the date.
    const bool midnight = i.hour == 0 && i.min == 0 && i.sec == 0;

    EXPECT_EQ(text, midnight ? DateToStr(value) : DateToStr(value) + " " + TimeToStr(value));
    EXPECT_EQ(text.find(':') == String::npos, midnight) << text;
    char year[8];
    // The year is zero-padded to four digits, so year 1 must appear as 0001.
    std::snprintf(year, sizeof year, "%04d", i.year);
    EXPECT_NE(text.find(year), String::npos) << text;

    // Exactly the value of the same fields without milliseconds.
    const double expected = EncodeDateTime(i.year, i.month, i.day, i.hour, i.min, i.sec, 0);
    // Both the constructor in DateTime mode and StrToDateTime must accept the same text. The last
    // check reads in the default mode and must write the text back unchanged.
    EXPECT_EQ(static_cast<double>(TDateTime(text, TDateTime::DateTime)), expected) << text;
    EXPECT_EQ(static_cast<double>(StrToDateTime(text)), expected) << text;
    EXPECT_EQ(DateTimeToStr(TDateTime(text)), text);
}

// The instants reach years 1 and 9999, the limits EncodeDate accepts, and include one before day
// 0, whose value is negative.
INSTANTIATE_TEST_SUITE_P(Instants, DateTextRoundTrip,
                         ::testing::Values(Instant{2024, 5, 17, 0, 0, 0, 0},    // midnight: no time part
                                           Instant{2024, 5, 17, 0, 0, 0, 750},  // milliseconds do not count
                                           Instant{2023, 12, 31, 23, 59, 59, 0},
                                           Instant{2024, 2, 29, 13, 45, 30, 0},  // leap day
                                           Instant{1900, 1, 1, 0, 0, 1, 0}, Instant{9999, 12, 31, 23, 59, 59, 0},
                                           Instant{1, 1, 1, 12, 0, 0, 0},
                                           Instant{1899, 12, 29, 6, 0, 0, 0},    // before day 0
                                           Instant{2021, 3, 4, 5, 6, 7, 999}));  // read back without them

// The texts of fixed instants under one locale, written out by hand: the
// locale's order of day, month and year, a four-digit year, a 24-hour time.
struct TLocaleTexts {
    const char* Locale;
    std::vector<std::pair<Instant, const char*>> Texts;
};

void PrintTo(const TLocaleTexts& l, std::ostream* os) { *os << l.Locale; }

class DateTextInLocale : public ::testing::TestWithParam<TLocaleTexts> {};

TEST_P(DateTextInLocale, TextsAreTheLocalesAndReadBack)
{
    const TLocaleTexts& l = GetParam();
    // The lambda gathers every mismatch into one string and hands it to ExpectInLocale, so one run
    // reports all the bad instants of a locale.
    ExpectInLocale(l.Locale, [&l] {
        std::string failures;
        for (const auto& [i, text] : l.Texts) {
            const TDateTime value = EncodeDateTime(i.year, i.month, i.day, i.hour, i.min, i.sec, 0);
            failures += Mismatch("DateTimeToStr", DateTimeToStr(value), text);
            try {
                const TDateTime read = StrToDateTime(text);
                // The text comparison shows readable strings on a mismatch. The Val comparison
                // then catches a different value that happens to write the same text.
                failures +=
                    Mismatch(std::string("read back \"") + text + "\"", DateTimeToStr(read), DateTimeToStr(value));
                if (read.Val != value.Val) failures += std::string("\"") + text + "\" reads as another value\n";
            } catch (const EConvertError& e) {
                failures += e.Message() + "\n";
            }
        }
        return failures;
    });
}

// 3 April and 4 March differ only in the order of day and month.
INSTANTIATE_TEST_SUITE_P(Locales, DateTextInLocale,
                         ::testing::Values(TLocaleTexts{"C.UTF-8",
                                                        {{Instant{2021, 4, 3, 5, 6, 7, 0}, "04/03/2021 05:06:07"},
                                                         {Instant{2021, 3, 4, 17, 0, 0, 0}, "03/04/2021 17:00:00"},
                                                         {Instant{2024, 2, 29, 0, 0, 0, 0}, "02/29/2024"},
                                                         {Instant{9999, 12, 31, 23, 59, 59, 0}, "12/31/9999 23:59:59"},
                                                         {Instant{1, 1, 1, 12, 0, 0, 0}, "01/01/0001 12:00:00"}}},
                                           TLocaleTexts{"de_DE.UTF-8",
                                                        {{Instant{2021, 4, 3, 5, 6, 7, 0}, "03.04.2021 05:06:07"},
                                                         {Instant{2021, 3, 4, 17, 0, 0, 0}, "04.03.2021 17:00:00"},
                                                         {Instant{2024, 2, 29, 0, 0, 0, 0}, "29.02.2024"},
                                                         {Instant{9999, 12, 31, 23, 59, 59, 0}, "31.12.9999 23:59:59"},
                                                         {Instant{1, 1, 1, 12, 0, 0, 0}, "01.01.0001 12:00:00"}}},
                                           TLocaleTexts{
                                               "ja_JP.UTF-8",
                                               {{Instant{2021, 4, 3, 5, 6, 7, 0}, "2021年04月03日 05:06:07"},
                                                {Instant{2021, 3, 4, 17, 0, 0, 0}, "2021年03月04日 17:00:00"},
                                                {Instant{2024, 2, 29, 0, 0, 0, 0}, "2024年02月29日"},
                                                {Instant{9999, 12, 31, 23, 59, 59, 0}, "9999年12月31日 23:59:59"},
                                                {Instant{1, 1, 1, 12, 0, 0, 0}, "0001年01月01日 12:00:00"}}}));

TEST(DateText, DateTimeFormatsHaveTheirParts)
{
    // Time fields are zero-padded to two digits, and DateTimeToStr joins the date and the time
    // with one space.
    const TDateTime value = EncodeDateTime(2024, 2, 29, 7, 8, 9, 0);
    EXPECT_EQ(TimeToStr(value), "07:08:09");
    EXPECT_EQ(DateTimeToStr(value), DateToStr(value) + " 07:08:09");
    // Date mode reads only a date and Time mode only a time. Each gives the same value as
    // EncodeDate or EncodeTime.
    EXPECT_EQ(static_cast<double>(TDateTime(DateToStr(value), TDateTime::Date)), EncodeDate(2024, 2, 29).Val);
    EXPECT_EQ(static_cast<double>(TDateTime("07:08:09", TDateTime::Time)), EncodeTime(7, 8, 9, 0).Val);
}

TEST(DateText, NegativeValuesCountTheTimeForward)
{
    // Day 0 is 1899-12-30. The whole part, -1, is the day before, and the fraction's magnitude,
    // 0.25, is the time. That makes the value -1.25 rather than -1 + 0.25 = -0.75.
    const TDateTime value = EncodeDateTime(1899, 12, 29, 6, 0, 0, 0);
    EXPECT_EQ(value.Val, -1.25);
    int hour, min, sec, msec;
    DecodeTime(value, hour, min, sec, msec);
    EXPECT_EQ(hour, 6);
    int year, month, day;
    DecodeDate(value, year, month, day);
    EXPECT_EQ(day, 29);
}

TEST(DateText, ToStringPicksThePartsTheValueHas)
{
    const TDateTime day = EncodeDate(2024, 2, 29);
    const TDateTime dayAndTime = EncodeDateTime(2024, 2, 29, 18, 30, 0, 0);
    // ToString leaves out whichever part is zero. A whole number gives the date alone, and 0.75,
    // three quarters of day 0, gives 18:00:00 alone.
    EXPECT_EQ(day.ToString(), DateToStr(day));
    EXPECT_EQ(dayAndTime.ToString(), DateToStr(day) + " 18:30:00");
    EXPECT_EQ(TDateTime(0.75).ToString(), "18:00:00");
}

TEST(DateText, TextsThatAreNotDateAndTimeRaise)
{
    // The bad texts are built from the locale's own date text, so the test holds whatever the
    // order of day, month and year.
    const String date = DateToStr(EncodeDate(2024, 2, 29));
    String twoDigitYear = date;
    twoDigitYear.replace(twoDigitYear.find("2024"), 4, "24");
    String badDay = date;
    badDay.replace(badDay.find("29"), 2, "30");
    String yearZero = date;
    yearZero.replace(yearZero.find("2024"), 4, "0000");

    // Each entry breaks one rule: extra text before or after, doubled or trailing spaces, missing
    // seconds, hour 24, minute or second 60, a fraction of a second, the time before the date, a
    // negative hour, a two-digit or zero year, or 30 February.
    const String bad[] = {
        "",
        "garbage",
        date + "x",
        date + " ",
        date + "  12:00:00",
        date + " 12:00:00 ",
        date + " 12:00",
        date + " 24:00:00",
        date + " 12:60:00",
        date + " 12:00:60",
        date + " 12:00:00.5",
        " " + date,
        twoDigitYear,
        badDay,
        yearZero,
        "12:00:00 " + date,
        "-1:00:00",
    };
    for (const String& text : bad) {
        try {
            TDateTime value(text, TDateTime::DateTime);
            ADD_FAILURE() << "accepted \"" << text << "\" as " << value.Val;
        } catch (const EConvertError& e) {
            // The message must quote the rejected text; the empty text appears as two quote marks.
            EXPECT_NE(e.Message().find("\"" + text + "\""), String::npos) << e.Message();
        }
    }
    // A date-only read refuses a trailing time, and a time-only read refuses a date.
    EXPECT_THROW(TDateTime(date + " 12:00:00", TDateTime::Date), EConvertError);
    EXPECT_THROW(TDateTime(date, TDateTime::Time), EConvertError);
}

TEST(DateEncoding, InvalidFieldsRaise)
{
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    EXPECT_THROW(EncodeDate(1900, 2, 29), EConvertError);  // not a leap year
    EXPECT_THROW(EncodeDate(0, 1, 1), EConvertError);
    EXPECT_THROW(EncodeDate(10000, 1, 1), EConvertError);
    EXPECT_THROW(EncodeDate(2024, 13, 1), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);
    // 2000 is a leap year and 1900 is not. From day 0, 2000-02-29 lies 36585 days later and
    // 0001-01-01 lies 693593 days earlier.
    EXPECT_EQ(EncodeDate(2000, 2, 29).Val, 36585.0);
    EXPECT_EQ(EncodeDate(1899, 12, 30).Val, 0.0);
    EXPECT_EQ(EncodeDate(1, 1, 1).Val, -693593.0);
}

TEST(DateEncoding, DecodeRoundsToTheMillisecond)
{
    // The last millisecond of a year must decode exactly. Packing the fields into 20241231 and
    // 235959999 shows any carry into the next day or any lost millisecond.
    const TDateTime value = EncodeDateTime(2024, 12, 31, 23, 59, 59, 999);
    int year, month, day, hour, min, sec, msec;
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, min, sec, msec);
    EXPECT_EQ(year * 10000 + month * 100 + day, 20241231);
    EXPECT_EQ(((hour * 100 + min) * 100 + sec) * 1000 + msec, 235959999);
}

TEST(SystemTime, SystemTimeBecomesADateTime)
{
    SYSTEMTIME st;
    st.wYear = 2024;
    st.wMonth = 7;
    st.wDay = 15;
    st.wHour = 14;
    st.wMinute = 3;
    st.wSecond = 4;
    st.wMilliseconds = 5;
    EXPECT_EQ(SystemTimeToDateTime(st).Val, EncodeDateTime(2024, 7, 15, 14, 3, 4, 5).Val);
    // Month 13 is refused with EConvertError, as EncodeDate does.
    st.wMonth = 13;
    EXPECT_THROW(SystemTimeToDateTime(st), EConvertError);
}

}  // namespace
