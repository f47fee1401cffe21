#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "graphics/PictureReader.h"

// Runs one reader of the table of image formats over a file of arbitrary
// bytes, as the thumbnail maker does: the header, then, for pictures small
// enough to decode while fuzzing, the picture at a thumbnail's size and at
// its own. The reader is kept from one input to the next, as a maker keeps
// it. Damaged data must raise one of the class library's exceptions.
void FuzzReader(std::unique_ptr<TPictureReader> (*newReader)(), const char* extension, const uint8_t* data,
                size_t size);
