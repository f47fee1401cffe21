/*
 * Converts between calendar fields, TDateTime day numbers and texts. A date becomes a count of
 * days since 1899-12-30 through a March-based 400-year era count, CivilFromDay inverts it, and
 * Split breaks a value into a day and the milliseconds into it for both decoders. Texts use the
 * date layout of the user's LC_TIME locale, read once and kept for the whole run; the readers
 * follow that same layout and build their value through the same encoders and Combine as the
 * fields would.
 */
#include "base/DateTime.h"

#include <cmath>
#include <cstdio>
#include <langinfo.h>
#include <locale.h>

#include "base/Exceptions.h"

namespace {

constexpr int64_t MSecsPerDay = 86400000;
// Day numbers of 0001-01-01 and 9999-12-31.
constexpr int64_t MinDay = -693593;
constexpr int64_t MaxDay = 2958465;
// Days from 1899-12-30 to 1970-01-01.
constexpr int64_t UnixDateDelta = 25569;

int DaysInMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool TryEncodeDate(int year, int month, int day, double& result)
{
    // Years 1 to 9999 only, with the day checked against its month, so 2023-02-29 is refused while
    // 2024-02-29 is taken.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
    // Days since 1970-01-01 of a proleptic Gregorian date.
    const int64_t y = month <= 2 ? year - 1 : year;
    // Counting years from March puts the leap day last, so January and February belong to the year
    // before (y), and every 400-year era holds 146097 days.
    const int64_t era = y / 400;
    const int64_t yearOfEra = y - era * 400;
    // Days since March 1 of that year: the month index runs from 0 for March to 11 for February,
    // and (153 * index + 2) / 5 gives the days before that month, e.g. 275 for December.
    const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 719468 moves the count from 0000-03-01 to 1970-01-01, and UnixDateDelta on to 1899-12-30.
    // Worked: 1899-12-30 gives y 1899, era 4, yearOfEra 299, dayOfYear 304, dayOfEra 109511, and
    // 584388 + 109511 - 719468 + 25569 = 0.
    result = static_cast<double>(era * 146097 + dayOfEra - 719468 + UnixDateDelta);
    return true;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, double& result)
{
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999) return false;
    // 06:00 gives 21600000 ms, which is 0.25 of a day.
    result = static_cast<double>(((hour * 60 + min) * 60 + sec) * 1000 + msec) / MSecsPerDay;
    return true;
}

// Every value made from calendar fields goes through here, so that a text
// and the fields it came from give the very same double.
double Combine(double date, double time) { return date < 0 ? date - time : date + time; }

// The calendar day (negative before 1899-12-30) and the milliseconds into it,
// or false for a value outside the years 1 to 9999.
bool Split(double value, int64_t& day, int64_t& msOfDay)
{
    // The bounds lie one day outside the first and last day, so a fraction within those days
    // passes here and the rounded day itself is checked at the end.
    if (!std::isfinite(value) || value <= MinDay - 1.0 || value >= MaxDay + 1.0) return false;
    const double whole = std::trunc(value);
    day = static_cast<int64_t>(whole);
    // The fraction is taken by its size, since before 1899-12-30 it counts forward from midnight
    // although the value is negative: -1.25 gives day -1 and 21600000 ms.
    msOfDay = std::llround(std::fabs(value - whole) * MSecsPerDay);
    // Rounding can reach a whole day, e.g. 0.9999999999 gives 86400000 ms; that is midnight of the
    // next day.
    if (msOfDay == MSecsPerDay) {
        ++day;
        msOfDay = 0;
    }
    return day >= MinDay && day <= MaxDay;
}

void CivilFromDay(int64_t day, int& year, int& month, int& dayOfMonth)
{
    // z counts days from 0000-03-01, and the era uses floor division so that a negative z falls
    // into the era before.
    const int64_t z = day - UnixDateDelta + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t dayOfEra = z - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    dayOfMonth = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    // mp is the March-based month index; 10 and 11 are January and February, which fall in the
    // following calendar year, hence the year is one more for them.
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

TDateTime EncodeDate(int year, int month, int day)
{
    double result;
    if (!TryEncodeDate(year, month, day, result))
        throw EConvertError("Invalid date: year " + std::to_string(year) + ", month " + std::to_string(month) +
                            ", day " + std::to_string(day) + ".");
    return result;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec)
{
    double result;
    if (!TryEncodeTime(hour, min, sec, msec, result))
        throw EConvertError("Invalid time: " + std::to_string(hour) + " h " + std::to_string(min) + " min " +
                            std::to_string(sec) + " s " + std::to_string(msec) + " ms.");
    return result;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec)
{
    return Combine(EncodeDate(year, month, day), EncodeTime(hour, min, sec, msec));
}

TDateTime SystemTimeToDateTime(const SYSTEMTIME& st)
{
    return EncodeDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
}

void DecodeDate(TDateTime value, int& year, int& month, int& day)
{
    int64_t dayNumber, msOfDay;
    // A value that is not finite or lies outside the years 1 to 9999 gives all zeros, which
    // DateToStr writes as 00/00/0000 in the default layout.
    if (!Split(value, dayNumber, msOfDay)) {
        year = month = day = 0;
        return;
    }
    CivilFromDay(dayNumber, year, month, day);
}

void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec)
{
    int64_t dayNumber, msOfDay;
    if (!Split(value, dayNumber, msOfDay)) msOfDay = 0;
    hour = static_cast<int>(msOfDay / 3600000);
    min = static_cast<int>(msOfDay / 60000 % 60);
    sec = static_cast<int>(msOfDay / 1000 % 60);
    msec = static_cast<int>(msOfDay % 1000);
}

namespace {

// The date layout of the whole run: the fields in the user's order, with the
// literal texts around and between them.
struct DateFormat {
    char Order[3] = {'m', 'd', 'y'};
    // Literal[0] comes before the first field, Literal[1] and Literal[2] before the second and
    // third, and Literal[3] after the last.
    String Literal[4] = {"", "/", "/", ""};
};

// Reads the locale's date format; false when it holds anything but one day,
// one month and one year field.
bool ParseLocaleFormat(const String& pattern, DateFormat& format)
{
    DateFormat result;
    int fields = 0;
    String literal;
    auto addField = [&](char field) {
        if (fields == 3) return false;
        for (int i = 0; i < fields; ++i)
            if (result.Order[i] == field) return false;
        result.Literal[fields] = literal;
        result.Order[fields++] = field;
        literal.clear();
        return true;
    };
    // For example "%d.%m.%Y" gives the order d, m, y with the literals "", ".", "." and "".
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            literal += pattern[i];
            continue;
        }
        ++i;
        // glibc flags and the alternative-digit modifiers do not change the order.
        while (i < pattern.size() && String("-_0^#EO").find(pattern[i]) != String::npos) ++i;
        if (i == pattern.size()) return false;
        bool ok = true;
        switch (pattern[i]) {
        case 'd':
        case 'e': ok = addField('d'); break;
        case 'm': ok = addField('m'); break;
        case 'y':
        case 'Y': ok = addField('y'); break;
        // %D stands for %m/%d/%y and %F for %Y-%m-%d; the comma expressions set the slash or
        // hyphen as the literal before the next field is added.
        case 'D': ok = addField('m') && (literal = "/", addField('d')) && (literal = "/", addField('y')); break;
        case 'F': ok = addField('y') && (literal = "-", addField('m')) && (literal = "-", addField('d')); break;
        case '%': literal += '%'; break;
        // Any other conversion, such as a month name, has no numeric field to read back, so the
        // whole pattern is refused and the default layout stays.
        default: return false;
        }
        if (!ok) return false;
    }
    if (fields != 3) return false;
    result.Literal[3] = literal;
    format = result;
    return true;
}

const DateFormat& UserDateFormat()
{
    static const DateFormat format = [] {
        DateFormat result;
        // The empty name takes LC_TIME from the environment; when that locale cannot be made, or
        // its format is refused, result keeps the month, day, year layout.
        const locale_t locale = newlocale(LC_TIME_MASK, "", locale_t(0));
        if (locale != locale_t(0)) {
            ParseLocaleFormat(nl_langinfo_l(D_FMT, locale), result);
            freelocale(locale);
        }
        return result;
    }();
    return format;
}

// Appends value in decimal, zero-padded to at least `width` digits; value is
// not negative. A folder scan formats a date per file, so no temporaries.
void AppendDigits(String& text, int value, int width)
{
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    // Pads with width - n zeros; a value with more digits is written whole, so 7 at width 2 gives
    // 07 and year 12345 at width 4 gives 12345.
    for (; n < width; --width) text += '0';
    while (n > 0) text += digits[--n];
}

String FormatDate(int year, int month, int day)
{
    const DateFormat& format = UserDateFormat();
    String result = format.Literal[0];
    for (int i = 0; i < 3; ++i) {
        if (i > 0) result += format.Literal[i];
        if (format.Order[i] == 'y')
            AppendDigits(result, year, 4);
        else
            AppendDigits(result, format.Order[i] == 'd' ? day : month, 2);
    }
    return result += format.Literal[3];
}

String FormatTime(int hour, int min, int sec)
{
    String result;
    AppendDigits(result, hour, 2);
    result += ':';
    AppendDigits(result, min, 2);
    result += ':';
    AppendDigits(result, sec, 2);
    return result;
}

// Reading texts back. Each reader advances pos only over what it accepts.
bool ReadNumber(const String& text, size_t& pos, size_t minDigits, size_t maxDigits, int& value)
{
    size_t n = 0;
    value = 0;
    // Takes at most maxDigits digits and needs at least minDigits: a year needs exactly four, a
    // day or month one or two.
    while (n < maxDigits && pos + n < text.size() && text[pos + n] >= '0' && text[pos + n] <= '9') {
        value = value * 10 + (text[pos + n] - '0');
        ++n;
    }
    if (n < minDigits) return false;
    pos += n;
    return true;
}

bool ReadLiteral(const String& text, size_t& pos, const String& literal)
{
    if (text.compare(pos, literal.size(), literal) != 0) return false;
    pos += literal.size();
    return true;
}

bool ReadDate(const String& text, size_t& pos, double& date)
{
    const DateFormat& format = UserDateFormat();
    size_t p = pos;
    int values[3];
    for (int i = 0; i < 3; ++i) {
        const bool year = format.Order[i] == 'y';
        if (!ReadLiteral(text, p, format.Literal[i]) || !ReadNumber(text, p, year ? 4 : 1, year ? 4 : 2, values[i]))
            return false;
    }
    if (!ReadLiteral(text, p, format.Literal[3])) return false;
    int year = 0, month = 0, day = 0;
    for (int i = 0; i < 3; ++i) (format.Order[i] == 'y' ? year : format.Order[i] == 'm' ? month : day) = values[i];
    // The fields are checked as a date, so 02/30/2021 is refused.
    if (!TryEncodeDate(year, month, day, date)) return false;
    pos = p;
    return true;
}

bool ReadTime(const String& text, size_t& pos, double& time)
{
    size_t p = pos;
    int hour, min, sec;
    // Hours, minutes and seconds only, as TimeToStr writes no milliseconds; TryEncodeTime refuses
    // values such as 24:00:00.
    if (!ReadNumber(text, p, 1, 2, hour) || !ReadLiteral(text, p, ":") || !ReadNumber(text, p, 1, 2, min) ||
        !ReadLiteral(text, p, ":") || !ReadNumber(text, p, 1, 2, sec) || !TryEncodeTime(hour, min, sec, 0, time))
        return false;
    pos = p;
    return true;
}

bool ReadDateTime(const String& text, TDateTime::TDateTimeFlag flag, double& value)
{
    size_t pos = 0;
    double date = 0.0, time = 0.0;
    switch (flag) {
    case TDateTime::Date:
        if (!ReadDate(text, pos, date)) return false;
        value = date;
        break;
    case TDateTime::Time:
        if (!ReadTime(text, pos, time)) return false;
        value = time;
        break;
    case TDateTime::DateTime:
        if (ReadDate(text, pos, date)) {
            // A date alone is what DateTimeToStr writes at midnight; otherwise one space and a
            // time must follow, and any other trailing text fails at the end.
            if (pos < text.size() && !(ReadLiteral(text, pos, " ") && ReadTime(text, pos, time))) return false;
            value = Combine(date, time);
        } else {
            if (!ReadTime(text, pos, time)) return false;
            value = time;
        }
        break;
    }
    return pos == text.size();
}

}  // namespace

String DateToStr(TDateTime value)
{
    int year, month, day;
    DecodeDate(value, year, month, day);
    return FormatDate(year, month, day);
}

String TimeToStr(TDateTime value)
{
    int hour, min, sec, msec;
    DecodeTime(value, hour, min, sec, msec);
    return FormatTime(hour, min, sec);
}

String DateTimeToStr(TDateTime value)
{
    int hour, min, sec, msec;
    DecodeTime(value, hour, min, sec, msec);
    // Milliseconds are not looked at, so a time under one second past midnight writes the date
    // alone.
    if (hour == 0 && min == 0 && sec == 0) return DateToStr(value);
    return DateToStr(value) + " " + FormatTime(hour, min, sec);
}

TDateTime::TDateTime(const String& text, TDateTimeFlag flag)
{
    if (!ReadDateTime(text, flag, Val)) {
        static const char* const kinds[] = {"date", "time", "date and time"};
        throw EConvertError("\"" + text + "\" is not a valid " + kinds[flag] + ".");
    }
}

// Any value below 1, negative ones included, is written as its time alone.
String TDateTime::ToString() const { return Val < 1 ? TimeToStr(*this) : DateTimeToStr(*this); }

TDateTime StrToDateTime(const String& text) { return TDateTime(text, TDateTime::DateTime); }
