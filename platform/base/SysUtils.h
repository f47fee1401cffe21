#pragma once

#include <string>
#include <vector>

#include "base/Types.h"

// Text and file-name routines. The path separator is '/'.

// Folder part of a path, keeping the trailing separator ("a/b/c.png" -> "a/b/").
String ExtractFilePath(const String& fileName);
// Folder part without the trailing separator, except at the root ("/x" -> "/").
String ExtractFileDir(const String& fileName);
// Name part after the last separator.
String ExtractFileName(const String& fileName);
// Extension from the last dot after the last separator, dot included; empty
// when there is none ("x.tar.bmp" -> ".bmp", "a/b.c/d" -> "").
String ExtractFileExt(const String& fileName);

// The path with one separator at its end ("a/b" -> "a/b/", "a/b/" -> "a/b/").
String IncludeTrailingPathDelimiter(const String& path);

// Case conversion of the ASCII letters only; other bytes are kept.
String LowerCase(const String& s);
String UpperCase(const String& s);

// Case-insensitive comparison in the user's locale: < 0, 0 or > 0.
int AnsiCompareText(const String& a, const String& b);
// A key whose plain comparison orders texts as AnsiCompareText does, for
// sorting many texts without folding and collating each at every step.
using TTextSortKey = std::wstring;
TTextSortKey AnsiTextSortKey(const String& s);

// The file:// URI of an absolute path, for handing a file to another
// program: every byte but the ASCII letters and digits, "-._~" and "/" is
// percent-encoded, so that a name of any bytes arrives as it is and never
// reads as an option.
String FileUri(const String& path);

String IntToStr(int64_t value);

// ParamStr(0) is the executable's own full path; other indexes give the
// command-line arguments, and an empty text past the last one.
String ParamStr(int index);
int ParamCount();
// Called once by the entry point with main's arguments.
void SetCommandLine(int argc, char** argv);
