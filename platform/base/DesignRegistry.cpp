/*
 * Keeps the palette pages in one map built on first use by Palette, so that Register functions run
 * from any unit find it ready; pages are kept in name order.
 */
#include "base/DesignRegistry.h"

#include <map>

namespace {
std::map<String, std::vector<TComponentClass>>& Palette()
{
    static std::map<String, std::vector<TComponentClass>> pages;
    return pages;
}
}  // namespace

void RegisterComponents(const String& page, const std::vector<TComponentClass>& classes)
{
    // operator[] makes an empty page the first time its name is used.
    std::vector<TComponentClass>& entries = Palette()[page];
    entries.insert(entries.end(), classes.begin(), classes.end());
}

std::vector<TComponentClass> RegisteredComponents(const String& page)
{
    const auto found = Palette().find(page);
    return found == Palette().end() ? std::vector<TComponentClass>() : found->second;
}
