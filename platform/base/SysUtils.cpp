#include "base/SysUtils.h"

#include <cwchar>
#include <cwctype>
#include <locale.h>
#include <unistd.h>
#include <vector>

String ExtractFilePath(const String& fileName)
{
    const size_t slash = fileName.rfind('/');
    return slash == String::npos ? String() : fileName.substr(0, slash + 1);
}

String ExtractFileDir(const String& fileName)
{
    size_t slash = fileName.rfind('/');
    if (slash == String::npos) return String();
    // The separator stays when it is the root or follows another separator.
    if (slash > 0 && fileName[slash - 1] != '/') return fileName.substr(0, slash);
    return fileName.substr(0, slash + 1);
}

String ExtractFileName(const String& fileName)
{
    const size_t slash = fileName.rfind('/');
    return slash == String::npos ? fileName : fileName.substr(slash + 1);
}

String ExtractFileExt(const String& fileName)
{
    const size_t found = fileName.find_last_of("./");
    if (found == String::npos || fileName[found] != '.') return String();
    return fileName.substr(found);
}

String LowerCase(const String& s)
{
    String result = s;
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return result;
}

String UpperCase(const String& s)
{
    String result = s;
    for (char& c : result)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return result;
}

namespace {

locale_t UserLocale()
{
    static const locale_t locale = [] {
        locale_t user = newlocale(LC_ALL_MASK, "", locale_t(0));
        return user ? user : newlocale(LC_ALL_MASK, "C", locale_t(0));
    }();
    return locale;
}

// The text as wide characters of the user's encoding, case-folded. A byte
// that does not start a valid character becomes a lone surrogate (which no
// valid character decodes to), so every text has exactly one folded form and
// the comparison stays a consistent order for any bytes.
std::wstring FoldedWide(const String& s, locale_t locale)
{
    std::wstring result;
    result.reserve(s.size());
    const locale_t previous = uselocale(locale);
    std::mbstate_t state{};
    size_t i = 0;
    while (i < s.size()) {
        wchar_t wc = 0;
        const size_t n = std::mbrtowc(&wc, s.data() + i, s.size() - i, &state);
        if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) {
            result.push_back(static_cast<wchar_t>(0xDC00 + static_cast<unsigned char>(s[i])));
            state = std::mbstate_t{};
            ++i;
            continue;
        }
        result.push_back(towlower_l(wc, locale));
        i += n == 0 ? 1 : n;  // n is 0 for an embedded NUL byte
    }
    uselocale(previous);
    return result;
}

}  // namespace

int AnsiCompareText(const String& a, const String& b)
{
    const locale_t locale = UserLocale();
    const std::wstring wa = FoldedWide(a, locale);
    const std::wstring wb = FoldedWide(b, locale);
    // wcscoll stops at a NUL, so compare NUL-separated pieces one by one.
    size_t ia = 0, ib = 0;
    for (;;) {
        const int order = wcscoll_l(wa.c_str() + ia, wb.c_str() + ib, locale);
        if (order != 0) return order;
        ia = wa.find(L'\0', ia);
        ib = wb.find(L'\0', ib);
        if (ia == std::wstring::npos || ib == std::wstring::npos)
            return ia == ib ? 0 : (ia == std::wstring::npos ? -1 : 1);
        ++ia;
        ++ib;
    }
}

// The collation keys of the NUL-separated pieces, joined by NULs. Comparing
// the pieces' keys in turn, a text with fewer pieces first, is what
// AnsiCompareText does; a key holds no NUL, so the joined keys compare the
// same way. One flat string keeps a sort's comparisons to one memory block.
TTextSortKey AnsiTextSortKey(const String& s)
{
    const locale_t locale = UserLocale();
    const std::wstring folded = FoldedWide(s, locale);
    TTextSortKey key;
    size_t begin = 0;
    for (;;) {
        const wchar_t* piece = folded.c_str() + begin;
        const size_t start = key.size();
        key.resize(start + wcsxfrm_l(nullptr, piece, 0, locale) + 1);
        key.resize(start + wcsxfrm_l(key.data() + start, piece, key.size() - start, locale));
        const size_t end = folded.find(L'\0', begin);
        if (end == std::wstring::npos) return key;
        key.push_back(L'\0');
        begin = end + 1;
    }
}

String IncludeTrailingPathDelimiter(const String& path)
{
    return !path.empty() && path.back() == '/' ? path : path + "/";
}

String FileUri(const String& path)
{
    static const char Hex[] = "0123456789ABCDEF";
    String uri = "file://";
    for (const unsigned char c : path) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~' || c == '/';
        if (kept) {
            uri += char(c);
        } else {
            uri += '%';
            uri += Hex[c >> 4];
            uri += Hex[c & 15];
        }
    }
    return uri;
}

String IntToStr(int64_t value) { return std::to_string(value); }

namespace {

std::vector<String>& Arguments()
{
    static std::vector<String> arguments;
    return arguments;
}

String ExecutablePath()
{
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return String();
        if (static_cast<size_t>(n) < buffer.size()) return String(buffer.data(), static_cast<size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

String ParamStr(int index)
{
    if (index == 0) return ExecutablePath();
    const std::vector<String>& arguments = Arguments();
    if (index < 0 || static_cast<size_t>(index) >= arguments.size()) return String();
    return arguments[static_cast<size_t>(index)];
}

int ParamCount()
{
    const size_t count = Arguments().size();
    return count == 0 ? 0 : static_cast<int>(count - 1);
}

void SetCommandLine(int argc, char** argv) { Arguments().assign(argv, argv + argc); }
