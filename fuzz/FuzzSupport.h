#pragma once

#include <cstddef>
#include <cstdint>

#include "base/Streams.h"
#include "base/Types.h"

class TGraphic;

// Shared by every fuzz target: a QGuiApplication on the offscreen platform
// (fonts need one), created once in LLVMFuzzerInitialize, and a scratch
// folder of this process, removed at exit.

// A folder of its own for files a target must hand over by name.
const String& ScratchFolder();

// The input as a memory stream at position 0.
void FillStream(TMemoryStream& stream, const uint8_t* data, size_t size);

// Draws the graphic scaled into a thumbnail-sized 24-bit bitmap and at its
// own size at the top-left corner, as the viewer does.
void DrawOnBitmap(TGraphic* graphic);

// Pictures above this many pixels are read but not decoded or drawn: a large
// picture legitimately takes seconds and up to the 1 GiB limit, which is slow
// rather than wrong, and would only make the fuzzer report timeouts.
constexpr int64_t MaxFuzzPixels = int64_t(4096) * 4096;

// Whether the graphic is small enough to decode and draw while fuzzing.
bool SmallEnoughToDraw(const TGraphic* graphic);
