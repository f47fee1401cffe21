#include "graphics/RowAverager.h"

#include <algorithm>
#include <cstring>

#include "base/SysUtils.h"
#include "graphics/Bitmap.h"

namespace {

// Where box i of `target` boxes along a side of `source` pixels begins.
int BoxEdge(int i, int source, int target) { return static_cast<int>(int64_t(i) * source / target); }

}  // namespace

TRowAverager::TRowAverager(int sourceWidth, int sourceHeight, TBitmap& target, int width, int height)
    : FTarget(target), FSourceWidth(sourceWidth)
{
    if (width < 1 || height < 1 || width > sourceWidth || height > sourceHeight)
        throw EInvalidGraphic("A picture of " + IntToStr(sourceWidth) + " x " + IntToStr(sourceHeight) +
                              " pixels cannot be shrunk to " + IntToStr(width) + " x " + IntToStr(height) + ".");
    if (target.Width() != width || target.Height() != height || target.PixelFormat() != pf24bit) {
        target.SetSize(0, 0);  // every pixel is written anew
        target.SetPixelFormat(pf24bit);
        target.SetSize(width, height);
    }
    FColumnBox.resize(static_cast<size_t>(sourceWidth));
    FCounts.resize(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
        const int begin = BoxEdge(x, sourceWidth, width), end = BoxEdge(x + 1, sourceWidth, width);
        std::fill(FColumnBox.begin() + begin, FColumnBox.begin() + end, x);
        FCounts[x] = uint32_t(end - begin);
    }
    FRowEnds.resize(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) FRowEnds[y] = BoxEdge(y + 1, sourceHeight, height);
    FSums.assign(3 * static_cast<size_t>(width), 0);
}

void TRowAverager::AddRow(const uint8_t* bgr)
{
    if (FTargetRow >= int(FRowEnds.size())) return;
    if (FCounts.size() == size_t(FSourceWidth) && FRowEnds.size() == size_t(FRowEnds.back())) {
        // Boxes of one pixel: the row as it is.
        std::memcpy(FTarget.ScanLine(FTargetRow++), bgr, 3 * size_t(FSourceWidth));
        return;
    }
    uint64_t* sums = FSums.data();
    for (int column = 0; column < FSourceWidth; ++column, bgr += 3) {
        uint64_t* sum = sums + 3 * FColumnBox[column];
        sum[0] += bgr[0];
        sum[1] += bgr[1];
        sum[2] += bgr[2];
    }
    if (++FRow < FRowEnds[FTargetRow]) return;
    const uint64_t boxHeight = uint64_t(FRowEnds[FTargetRow]) - (FTargetRow ? FRowEnds[FTargetRow - 1] : 0);
    auto* target = static_cast<uint8_t*>(FTarget.ScanLine(FTargetRow));
    for (size_t x = 0; x < FCounts.size(); ++x) {
        const uint64_t count = boxHeight * FCounts[x];
        for (int channel = 0; channel < 3; ++channel)
            target[3 * x + channel] = static_cast<uint8_t>((sums[3 * x + channel] + count / 2) / count);
    }
    std::fill(FSums.begin(), FSums.end(), 0);
    ++FTargetRow;
}
