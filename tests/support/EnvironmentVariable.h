#pragma once

#include <cstdlib>
#include <optional>

#include "base/Types.h"

// Sets an environment variable while it lives, then gives it back the value
// it had, or unsets it again.
class TEnvironmentVariable {
public:
    TEnvironmentVariable(const String& name, const String& value) : FName(name)
    {
        if (const char* old = std::getenv(name.c_str())) FOld = old;
        setenv(name.c_str(), value.c_str(), 1);
    }
    ~TEnvironmentVariable()
    {
        if (FOld)
            setenv(FName.c_str(), FOld->c_str(), 1);
        else
            unsetenv(FName.c_str());
    }
    TEnvironmentVariable(const TEnvironmentVariable&) = delete;
    TEnvironmentVariable& operator=(const TEnvironmentVariable&) = delete;

private:
    String FName;
    std::optional<String> FOld;
};
