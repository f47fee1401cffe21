#pragma once

// A reference for pictures shrunk by the viewer: the reduction a careful
// resampler gives, written apart from the viewer's own shrinking.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "graphics/Bitmap.h"

namespace AreaReduction {

// The weights with which the pixels of a side of `source` pixels make each
// of `target` pixels: the share of the target pixel's span that each source
// pixel covers.
inline std::vector<std::vector<std::pair<int, double>>> Spans(int source, int target)
{
    std::vector<std::vector<std::pair<int, double>>> spans(static_cast<size_t>(target));
    const double step = double(source) / target;
    for (int t = 0; t < target; ++t) {
        const double begin = t * step, end = (t + 1) * step;
        for (int s = int(std::floor(begin)); s < end && s < source; ++s) {
            const double covered = std::min(end, s + 1.0) - std::max(begin, double(s));
            if (covered > 0) spans[t].push_back({s, covered / step});
        }
    }
    return spans;
}

}  // namespace AreaReduction

// `to` becomes `from` reduced to width x height by area: each pixel is the
// mean of the part of `from` it covers, with pixels that it covers in part
// weighted by that part. Both 24-bit.
inline void ReduceByArea(const TBitmap& from, TBitmap& to, int width, int height)
{
    using AreaReduction::Spans;
    const auto columns = Spans(from.Width(), width);
    const auto rows = Spans(from.Height(), height);
    // Across first, row by row of the source, then down.
    std::vector<double> across(3 * size_t(width) * from.Height());
    for (int y = 0; y < from.Height(); ++y) {
        const auto* source = static_cast<const uint8_t*>(from.ScanLine(y));
        double* row = &across[3 * size_t(width) * y];
        for (int x = 0; x < width; ++x)
            for (const auto& [s, weight] : columns[x])
                for (int c = 0; c < 3; ++c) row[3 * x + c] += weight * source[3 * s + c];
    }
    to.SetPixelFormat(pf24bit);
    to.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        auto* target = static_cast<uint8_t*>(to.ScanLine(y));
        for (int i = 0; i < 3 * width; ++i) {
            double value = 0;
            for (const auto& [s, weight] : rows[y]) value += weight * across[3 * size_t(width) * s + i];
            target[i] = static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 255.0)));
        }
    }
}

// Mean absolute difference per channel of two 24-bit pictures of one size.
inline double MeanAbsoluteDifference(const TBitmap& a, const TBitmap& b)
{
    int64_t total = 0;
    for (int y = 0; y < a.Height(); ++y) {
        const auto* p = static_cast<const uint8_t*>(a.ScanLine(y));
        const auto* q = static_cast<const uint8_t*>(b.ScanLine(y));
        for (int x = 0; x < 3 * a.Width(); ++x) total += std::abs(int(p[x]) - int(q[x]));
    }
    return double(total) / (3.0 * a.Width() * a.Height());
}
