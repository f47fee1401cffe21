#pragma once

#include <cstdint>
#include <vector>

class TBitmap;

// Shrinks a picture by averaging while its rows arrive, top row first, so
// that a reader never holds the whole picture: each pixel of the target is
// the mean of the source pixels under it, in a box bounded by whole pixels
// (box i of a side spans i * source / target up to (i + 1) * source /
// target). Rows are 24-bit, blue, green, red.
class TRowAverager {
public:
    // Makes `target` a 24-bit picture of width x height. EInvalidGraphic
    // when that is no shrink of sourceWidth x sourceHeight.
    TRowAverager(int sourceWidth, int sourceHeight, TBitmap& target, int width, int height);

    // Adds the next source row; a row past the last is ignored.
    void AddRow(const uint8_t* bgr);

private:
    TBitmap& FTarget;
    int FSourceWidth;
    std::vector<int> FColumnBox;  // the target column of each source column
    std::vector<int> FRowEnds;    // the source row that ends each target row's box
    std::vector<uint64_t> FSums;  // of the current target row, 3 a pixel
    std::vector<uint32_t> FCounts;
    int FRow = 0;  // the next source row
    int FTargetRow = 0;
};
