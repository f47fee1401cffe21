#pragma once

#include <cstdint>
#include <string>

// Text is kept as 8-bit strings: file names are the bytes the file system
// gives, and every other text is UTF-8.
using String = std::string;
