#include "graphics/AreaShrink.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/SysUtils.h"
#include "graphics/Bitmap.h"
#include "graphics/Graphic.h"

namespace {

// Weights in units of 1/65536.
constexpr int64_t WeightOne = 1 << 16;

// What each target pixel along a side takes of the source pixels: the
// source pixels from First[t] to First[t + 1] (one past the last; the last
// may be shared with the next target pixel) with Weights from Offset[t],
// each the part of the target pixel's span it covers. A target pixel's
// weights add up to WeightOne.
struct TSpans {
    std::vector<int> First;
    std::vector<int> Count;
    std::vector<int> Offset;
    std::vector<int32_t> Weights;
};

TSpans Spans(int source, int target)
{
    TSpans spans;
    spans.First.resize(static_cast<size_t>(target));
    spans.Count.resize(static_cast<size_t>(target));
    spans.Offset.resize(static_cast<size_t>(target));
    for (int t = 0; t < target; ++t) {
        // In units of 1/target of a source pixel: the span is [t * source,
        // (t + 1) * source).
        const int64_t begin = int64_t(t) * source, end = int64_t(t + 1) * source;
        spans.First[t] = static_cast<int>(begin / target);
        spans.Offset[t] = static_cast<int>(spans.Weights.size());
        int64_t given = 0;
        for (int64_t s = begin / target; s * target < end; ++s) {
            const int64_t covered = std::min(end, (s + 1) * target) - std::max(begin, s * target);
            spans.Weights.push_back(static_cast<int32_t>(covered * WeightOne / source));
            given += spans.Weights.back();
        }
        // Rounding left over goes to the first pixel, so the weights add up.
        spans.Weights[spans.Offset[t]] += static_cast<int32_t>(WeightOne - given);
        spans.Count[t] = static_cast<int>(spans.Weights.size()) - spans.Offset[t];
    }
    return spans;
}

// A source row shrunk across: each target pixel's weighted sum of the
// source pixels under it, in 1/256ths of a level.
void ShrinkRow(const uint8_t* source, const TSpans& columns, std::vector<uint32_t>& across)
{
    const size_t width = columns.First.size();
    for (size_t x = 0; x < width; ++x) {
        const uint8_t* pixel = source + 3 * columns.First[x];
        const int32_t* weight = &columns.Weights[columns.Offset[x]];
        uint32_t b = 0, g = 0, r = 0;
        for (int i = 0; i < columns.Count[x]; ++i, pixel += 3) {
            b += pixel[0] * uint32_t(weight[i]);
            g += pixel[1] * uint32_t(weight[i]);
            r += pixel[2] * uint32_t(weight[i]);
        }
        across[3 * x] = b >> 8;
        across[3 * x + 1] = g >> 8;
        across[3 * x + 2] = r >> 8;
    }
}

}  // namespace

void ShrinkByArea(const TBitmap& from, TBitmap& to, int width, int height)
{
    if (from.PixelFormat() != pf24bit) throw EInvalidGraphic("Only a 24-bit picture can be shrunk by area.");
    if (width < 1 || height < 1 || width > from.Width() || height > from.Height())
        throw EInvalidGraphic("Cannot shrink a picture of " + IntToStr(from.Width()) + " x " + IntToStr(from.Height()) +
                              " pixels to " + IntToStr(width) + " x " + IntToStr(height) + ".");
    const TSpans columns = Spans(from.Width(), width);
    const TSpans rows = Spans(from.Height(), height);
    to.SetPixelFormat(pf24bit);
    to.SetSize(width, height);
    // Each source row is shrunk across once; the rows under a target row are
    // then mixed. Two target rows share at most one source row, kept from
    // one to the next. The sums stay below 2^32: values below 2^16 times
    // weights that add up to 2^16.
    const size_t length = static_cast<size_t>(width) * 3;
    std::vector<uint32_t> across(length), kept(length), sum(length);
    int keptRow = -1;
    for (int y = 0; y < height; ++y) {
        std::fill(sum.begin(), sum.end(), 0);
        for (int k = 0; k < rows.Count[y]; ++k) {
            const int row = rows.First[y] + k;
            if (row != keptRow) ShrinkRow(static_cast<const uint8_t*>(from.ScanLine(row)), columns, across);
            const std::vector<uint32_t>& line = row == keptRow ? kept : across;
            const uint32_t weight = uint32_t(rows.Weights[rows.Offset[y] + k]);
            for (size_t i = 0; i < length; ++i) sum[i] += line[i] * weight;
            if (k == rows.Count[y] - 1 && row != keptRow) {
                kept.swap(across);
                keptRow = row;
            }
        }
        auto* target = static_cast<uint8_t*>(to.ScanLine(y));
        for (size_t i = 0; i < length; ++i) target[i] = static_cast<uint8_t>((sum[i] + (1u << 23)) >> 24);
    }
}
