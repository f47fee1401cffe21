#pragma once

#include <cstdint>
#include <vector>

class TBitmap;

// The order of the three bytes of a pixel in the rows given to TRowAverager.
enum class TRowOrder { Bgr, Rgb };

// Shrinks a picture by averaging while its rows arrive, top row first, so
// that a reader never holds the whole picture: each pixel of the target is
// the mean of the source pixels under it, in a box bounded by whole pixels
// (box i of a side spans i * source / target up to (i + 1) * source /
// target). The target is 24-bit, blue, green, red.
class TRowAverager {
public:
    // Makes `target` a 24-bit picture of width x height. EInvalidGraphic
    // when that is no shrink of sourceWidth x sourceHeight.
    TRowAverager(int sourceWidth, int sourceHeight, TBitmap& target, int width, int height,
                 TRowOrder order = TRowOrder::Bgr);

    // Adds the next source row, 3 bytes a pixel in the averager's order; a
    // row past the last is ignored.
    void AddRow(const uint8_t* row);

private:
    void FinishTargetRow();

    TBitmap& FTarget;
    int FSourceWidth;
    bool FSameSize;
    bool FRgb;
    std::vector<int> FColumnEnds;       // the source column that ends each target column's box
    std::vector<int> FRowEnds;          // the source row that ends each target row's box
    std::vector<uint32_t> FColumnSums;  // of each source column's bytes over the current box's rows
    int FRow = 0;                       // the next source row
    int FTargetRow = 0;
};
