#include "graphics/AreaShrink.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/SysUtils.h"
#include "graphics/Bitmap.h"
#include "graphics/Graphic.h"

namespace {

// One target pixel's share of each source pixel along a side.
struct TShare {
    int First = 0;               // the first source pixel it covers
    std::vector<float> Weights;  // of First and those after it; sum 1
};

std::vector<TShare> Shares(int source, int target)
{
    std::vector<TShare> shares(static_cast<size_t>(target));
    const double step = double(source) / target;
    for (int t = 0; t < target; ++t) {
        const double begin = t * step;
        const double end = std::min(double(source), (t + 1) * step);
        TShare& share = shares[t];
        share.First = static_cast<int>(begin);
        for (int s = share.First; s < end; ++s)
            share.Weights.push_back(static_cast<float>((std::min(end, s + 1.0) - std::max(begin, double(s))) / step));
    }
    return shares;
}

}  // namespace

void ShrinkByArea(const TBitmap& from, TBitmap& to, int width, int height)
{
    if (from.PixelFormat() != pf24bit) throw EInvalidGraphic("Only a 24-bit picture can be shrunk by area.");
    if (width < 1 || height < 1 || width > from.Width() || height > from.Height())
        throw EInvalidGraphic("Cannot shrink a picture of " + IntToStr(from.Width()) + " x " + IntToStr(from.Height()) +
                              " pixels to " + IntToStr(width) + " x " + IntToStr(height) + ".");
    const std::vector<TShare> columns = Shares(from.Width(), width);
    const std::vector<TShare> rows = Shares(from.Height(), height);
    // Each source row shrunk across, then the rows of each target row mixed.
    std::vector<float> across(static_cast<size_t>(from.Height()) * width * 3);
    for (int y = 0; y < from.Height(); ++y) {
        const auto* source = static_cast<const uint8_t*>(from.ScanLine(y));
        float* line = &across[static_cast<size_t>(y) * width * 3];
        for (int x = 0; x < width; ++x)
            for (size_t k = 0; k < columns[x].Weights.size(); ++k)
                for (int c = 0; c < 3; ++c)
                    line[3 * x + c] += columns[x].Weights[k] * source[3 * (columns[x].First + k) + c];
    }
    to.SetPixelFormat(pf24bit);
    to.SetSize(width, height);
    std::vector<float> sum(static_cast<size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (size_t k = 0; k < rows[y].Weights.size(); ++k) {
            const float* line = &across[static_cast<size_t>(rows[y].First + k) * width * 3];
            for (int i = 0; i < 3 * width; ++i) sum[i] += rows[y].Weights[k] * line[i];
        }
        auto* target = static_cast<uint8_t*>(to.ScanLine(y));
        for (int i = 0; i < 3 * width; ++i) target[i] = static_cast<uint8_t>(std::clamp(sum[i] + 0.5f, 0.0f, 255.0f));
    }
}
