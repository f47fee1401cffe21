#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "base/Classes.h"
#include "base/Types.h"

// The design environment's component palette. A component unit offers a
// Register function that calls RegisterComponents; the running program never
// calls it.

// A published property as the designer streams it: a value equal to Default
// is left out of a stored form; a property without a default is always
// stored.
struct TPropertyInfo {
    String Name;
    String Type;
    std::optional<String> Default;
};

// A class the designer can create: its name, how to make one for an owner,
// and its published properties in declaration order.
struct TComponentClass {
    String ClassName;
    std::function<TComponent*(TComponent* owner)> Create;
    std::vector<TPropertyInfo> Properties;
};

// Puts the classes on the named palette page, after those already there.
void RegisterComponents(const String& page, const std::vector<TComponentClass>& classes);

// The classes registered on a page, in registration order; empty for an
// unknown page.
std::vector<TComponentClass> RegisteredComponents(const String& page);
