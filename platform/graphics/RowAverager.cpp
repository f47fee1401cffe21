/*
 * Averages a picture down while its rows stream in, holding only one sum per source byte column.
 * The constructor checks the sizes, shapes the target and fixes where each box ends. AddRow copies
 * rows straight when nothing shrinks, else adds them to the sums, and the row that closes a box
 * makes FinishTargetRow write one target row and clear the sums.
 */
#include "graphics/RowAverager.h"

#include <algorithm>
#include <cstring>

#include "base/SysUtils.h"
#include "graphics/Bitmap.h"

namespace {

// Where box i of `target` boxes along a side of `source` pixels begins.
int BoxEdge(int i, int source, int target) { return static_cast<int>(int64_t(i) * source / target); }

}  // namespace

TRowAverager::TRowAverager(int sourceWidth, int sourceHeight, TBitmap& target, int width, int height, TRowOrder order)
    : FTarget(target), FSourceWidth(sourceWidth), FSameSize(width == sourceWidth && height == sourceHeight),
      FRgb(order == TRowOrder::Rgb)
{
    if (width < 1 || height < 1 || width > sourceWidth || height > sourceHeight)
        throw EInvalidGraphic("A picture of " + IntToStr(sourceWidth) + " x " + IntToStr(sourceHeight) +
                              " pixels cannot be shrunk to " + IntToStr(width) + " x " + IntToStr(height) + ".");
    if (target.Width() != width || target.Height() != height || target.PixelFormat() != pf24bit) {
        target.SetSize(0, 0);  // every pixel is written anew
        target.SetPixelFormat(pf24bit);
        target.SetSize(width, height);
    }
    FColumnEnds.resize(static_cast<size_t>(width));
    // Example: 10 source columns into 4 give ends 2, 5, 7, 10, so boxes of 2, 3, 2 and 3 columns;
    // since width never passes sourceWidth, no box is empty.
    for (int x = 0; x < width; ++x) FColumnEnds[x] = BoxEdge(x + 1, sourceWidth, width);
    FRowEnds.resize(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) FRowEnds[y] = BoxEdge(y + 1, sourceHeight, height);
    // A box is at most 65535 rows high, so a column's sum of bytes fits.
    if (!FSameSize) FColumnSums.assign(3 * static_cast<size_t>(sourceWidth), 0);
}

void TRowAverager::AddRow(const uint8_t* row)
{
    // Once the last box has been written FTargetRow equals the row count, so further rows do
    // nothing.
    if (FTargetRow >= int(FRowEnds.size())) return;
    if (FSameSize) {
        // Boxes of one pixel: the row as it is.
        auto* target = static_cast<uint8_t*>(FTarget.ScanLine(FTargetRow++));
        if (!FRgb) {
            std::memcpy(target, row, 3 * size_t(FSourceWidth));
            return;
        }
        for (int x = 0; x < FSourceWidth; ++x, row += 3, target += 3) {
            target[0] = row[2];
            target[1] = row[1];
            target[2] = row[0];
        }
        return;
    }
    // Down the columns first: one add a byte, which the compiler vectorises.
    uint32_t* sums = FColumnSums.data();
    const size_t bytes = FColumnSums.size();
    for (size_t i = 0; i < bytes; ++i) sums[i] += row[i];
    // With 10 source rows into 4 the ends are 2, 5, 7, 10: the 2nd, 5th, 7th and 10th rows each
    // finish one target row.
    if (++FRow == FRowEnds[FTargetRow]) FinishTargetRow();
}

void TRowAverager::FinishTargetRow()
{
    const uint64_t boxHeight = uint64_t(FRowEnds[FTargetRow]) - (FTargetRow ? FRowEnds[FTargetRow - 1] : 0);
    auto* target = static_cast<uint8_t*>(FTarget.ScanLine(FTargetRow));
    const uint32_t* sums = FColumnSums.data();
    int column = 0;
    for (size_t x = 0; x < FColumnEnds.size(); ++x, target += 3) {
        uint64_t first = 0, second = 0, third = 0;
        const int begin = column;
        for (; column < FColumnEnds[x]; ++column) {
            first += sums[3 * column];
            second += sums[3 * column + 1];
            third += sums[3 * column + 2];
        }
        const uint64_t count = boxHeight * uint64_t(column - begin);
        // Adding half the count rounds to the nearest value: a sum of 5 over 2 pixels gives (5 +
        // 1) / 2 = 3.
        const uint8_t a = static_cast<uint8_t>((first + count / 2) / count);
        const uint8_t b = static_cast<uint8_t>((second + count / 2) / count);
        const uint8_t c = static_cast<uint8_t>((third + count / 2) / count);
        // Rgb rows have red first, so the first and third sums swap to put blue first.
        target[0] = FRgb ? c : a;
        target[1] = b;
        target[2] = FRgb ? a : c;
    }
    // Cleared so the next box starts from zero.
    std::fill(FColumnSums.begin(), FColumnSums.end(), 0);
    ++FTargetRow;
}
