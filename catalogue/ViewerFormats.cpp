/*
 * Finds a file's image format, registering PNG exactly once, even when the first calls come from
 * several threads at once.
 */
#include "catalogue/ViewerFormats.h"

#include <mutex>

#include "png/PNGFormat.h"

const TImageFormat* ViewerFormat(const String& fileName)
{
    static std::once_flag registered;
    std::call_once(registered, PNGImage::RegisterFormat);
    return FindImageFormat(fileName);
}
