#pragma once

#include "base/Types.h"

// A moment split into calendar fields, as a file time splits
// (FileTimeToSystemTime).
struct SYSTEMTIME {
    uint16_t wYear = 0, wMonth = 0, wDayOfWeek = 0, wDay = 0;
    uint16_t wHour = 0, wMinute = 0, wSecond = 0, wMilliseconds = 0;
};

// Days since 1899-12-30, with the time of day as the fraction. Before that
// day the value is negative and the fraction still counts forward from
// midnight (-1.25 is 1899-12-29 06:00).
class TDateTime {
public:
    enum TDateTimeFlag { Date, Time, DateTime };

    TDateTime() = default;
    TDateTime(double value) : Val(value) {}
    // Reads a text made by DateTimeToStr, DateToStr or TimeToStr; raises
    // EConvertError for a text that is not one.
    TDateTime(const String& text, TDateTimeFlag flag = DateTime);

    operator double() const { return Val; }
    // Date and time when the value has both, the date alone at midnight,
    // the time alone below 1.
    String ToString() const;

    double Val = 0.0;
};

TDateTime EncodeDate(int year, int month, int day);          // EConvertError
TDateTime EncodeTime(int hour, int min, int sec, int msec);  // EConvertError
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);
TDateTime SystemTimeToDateTime(const SYSTEMTIME& st);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec);
bool IsLeapYear(int year);

// Texts in one set of formats for the whole run: the user's locale order of
// day, month and year with a four-digit year, and a 24-hour time with seconds.
String DateTimeToStr(TDateTime value);  // the time is left out at midnight
String DateToStr(TDateTime value);
String TimeToStr(TDateTime value);
TDateTime StrToDateTime(const String& text);  // EConvertError
