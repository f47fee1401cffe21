#pragma once

#include "base/Types.h"
#include "graphics/ImageFormats.h"

// The row of the table of image formats for a file's extension (any case),
// or null: the images the viewer lists, thumbnails and shows. The formats
// read above the class library (PNG) are registered on the first call.
const TImageFormat* ViewerFormat(const String& fileName);
