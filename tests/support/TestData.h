#pragma once

#include "base/Types.h"

// A file of the public test suites, by its path below tests/data.
inline String TestData(const String& relative) { return String(THUMBVIEW_TESTDATA) + "/" + relative; }
