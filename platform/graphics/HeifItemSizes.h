#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/CodedPictureSizes.h"

// The picture sizes that decoding image item `item` of a HEIF or AVIF file
// makes libheif and its codecs allocate: the item's size property, the coded
// sizes in its codec configuration and in its data, the canvas of a grid or
// overlay, and the same for every item it is made from (tiles, overlaid
// images) and for its alpha plane. libheif checks only the size property
// and the sides of a canvas before it decodes, so these are what to check
// against the limits. The file's bytes are outside input: every read is
// bounded, and damaged boxes raise EInvalidGraphic.
std::vector<TPictureSize> HeifDecodingSizes(const uint8_t* file, size_t size, uint32_t item);
