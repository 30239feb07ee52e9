// The scaler's rule, one pixel at a time: the definition that
// FrameScaler::scale() follows, and the way frames were scaled before it.
// Built with the project's usual flags, as it always was; frame_scaler.cpp
// is built for speed (see capture/CMakeLists.txt).
#include "frame_scaler.h"

#include <algorithm>

namespace {

constexpr int kChannels = 3;

} // namespace

void FrameScaler::scaleByRule(const RgbImage& source, RgbImage& out) const
{
    if (identity) {
        out = source;
        return;
    }
    out.width = size.width;
    out.height = size.height;
    out.pixels.assign(static_cast<std::size_t>(size.width) * size.height * kChannels, 0);
    const std::size_t sourceStride = static_cast<std::size_t>(source.width) * kChannels;
    const std::size_t outStride = static_cast<std::size_t>(size.width) * kChannels;
    const int lastColumn = source.width - 1;
    const int lastRow = source.height - 1;
    for (int y = 0; y < size.pictureHeight; ++y) {
        const Tap& row = rows[static_cast<std::size_t>(y)];
        const Uint8* upper = source.pixels.data() + row.from * sourceStride;
        const Uint8* lower = source.pixels.data() + std::min(row.from + 1, lastRow) * sourceStride;
        Uint8* to = out.pixels.data() + (top + y) * outStride + left * kChannels;
        for (int x = 0; x < size.pictureWidth; ++x) {
            const Tap& column = columns[static_cast<std::size_t>(x)];
            const std::size_t a = static_cast<std::size_t>(column.from) * kChannels;
            const std::size_t b = static_cast<std::size_t>(std::min(column.from + 1, lastColumn)) * kChannels;
            for (int c = 0; c < kChannels; ++c) {
                // Weights in 1/65536 on each axis: the sum is in 1/2^32.
                const unsigned long long top2 = static_cast<unsigned long long>(upper[a + c]) * column.first + static_cast<unsigned long long>(upper[b + c]) * column.second;
                const unsigned long long bottom2 = static_cast<unsigned long long>(lower[a + c]) * column.first + static_cast<unsigned long long>(lower[b + c]) * column.second;
                const unsigned long long sum = top2 * row.first + bottom2 * row.second;
                *to++ = static_cast<Uint8>((sum + (1ull << 31)) >> 32);
            }
        }
    }
}
