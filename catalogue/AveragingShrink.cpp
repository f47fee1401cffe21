#include "catalogue/AveragingShrink.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/SysUtils.h"
#include "graphics/Bitmap.h"

namespace {

// Where the boxes of `target` positions begin along a side of `source`
// pixels; the last entry is the side's end.
std::vector<int> BoxEdges(int source, int target)
{
    std::vector<int> edges(static_cast<size_t>(target) + 1);
    for (int i = 0; i <= target; ++i) edges[i] = static_cast<int>(int64_t(i) * source / target);
    return edges;
}

}  // namespace

void ShrinkByAveraging(const TBitmap& from, TBitmap& to, int width, int height)
{
    if (from.PixelFormat() != pf24bit) throw EInvalidGraphic("Only a 24-bit picture can be shrunk by averaging.");
    if (width < 1 || height < 1 || width > from.Width() || height > from.Height())
        throw EInvalidGraphic("A picture of " + IntToStr(from.Width()) + " x " + IntToStr(from.Height()) +
                              " pixels cannot be shrunk to " + IntToStr(width) + " x " + IntToStr(height) + ".");
    if (to.Width() != width || to.Height() != height || to.PixelFormat() != pf24bit) {
        to.SetSize(0, 0);  // every pixel is written anew
        to.SetPixelFormat(pf24bit);
        to.SetSize(width, height);
    }
    const std::vector<int> columns = BoxEdges(from.Width(), width);
    const std::vector<int> rows = BoxEdges(from.Height(), height);
    std::vector<uint64_t> sums(3 * static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        for (int row = rows[y]; row < rows[y + 1]; ++row) {
            const auto* source = static_cast<const uint8_t*>(from.ScanLine(row));
            for (int x = 0; x < width; ++x)
                for (int column = columns[x]; column < columns[x + 1]; ++column)
                    for (int channel = 0; channel < 3; ++channel) sums[3 * x + channel] += source[3 * column + channel];
        }
        auto* target = static_cast<uint8_t*>(to.ScanLine(y));
        const uint64_t boxHeight = rows[y + 1] - rows[y];
        for (int x = 0; x < width; ++x) {
            const uint64_t count = boxHeight * (columns[x + 1] - columns[x]);
            for (int channel = 0; channel < 3; ++channel)
                target[3 * x + channel] = static_cast<uint8_t>((sums[3 * x + channel] + count / 2) / count);
        }
    }
}
