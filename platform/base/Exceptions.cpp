#include "base/Exceptions.h"

#include <cstring>

String SysErrorMessage(int errorCode)
{
    char buffer[256];
    // The GNU strerror_r may return a static text instead of filling buffer.
    const char* text = strerror_r(errorCode, buffer, sizeof buffer);
    return String(text) + ".";
}

String FileErrorMessage(const String& action, const String& fileName, const String& reason)
{
    return "Cannot " + action + " file \"" + fileName + "\". " + reason;
}
