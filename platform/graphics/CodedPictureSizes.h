#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The picture size a video codec's decoder allocates for, read from the
// codec's own headers, which may claim far more than the container around
// them says. The bytes are outside input: every read is bounded, and damaged
// headers raise EInvalidGraphic.

struct TPictureSize {
    int64_t Width = 0;
    int64_t Height = 0;
};

// The luma size of an HEVC sequence parameter set, given as the whole NAL
// unit (two header bytes, then the payload with its emulation-prevention
// bytes); nothing for a NAL unit of another type.
std::optional<TPictureSize> HevcSpsPictureSize(const uint8_t* nal, size_t size);

// The largest frame size of each AV1 sequence header OBU in a run of OBUs
// (each with its header, and with its size field unless it runs to the end).
std::vector<TPictureSize> Av1MaxFrameSizes(const uint8_t* obus, size_t size);
