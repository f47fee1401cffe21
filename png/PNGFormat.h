#pragma once

namespace PNGImage {
// Adds PNG's row to the table of image formats (graphics/ImageFormats.h):
// read through TPNGImage, a file without the PNG signature has an empty
// picture. Calling it again does nothing.
void RegisterFormat();
}  // namespace PNGImage
