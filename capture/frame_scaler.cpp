#include "frame_scaler.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kChannels = 3;
constexpr Uint32 kOne = 1u << 16;

} // namespace

FrameScaler::FrameScaler(int sourceWidth, int sourceHeight, const OutputSize& size)
    : size(size)
    , left((size.width - size.pictureWidth) / 2)
    , top((size.height - size.pictureHeight) / 2)
    , identity(size.width == sourceWidth && size.height == sourceHeight && size.pictureWidth == sourceWidth && size.pictureHeight == sourceHeight)
    , columns(taps(sourceWidth, size.pictureWidth))
    , rows(taps(sourceHeight, size.pictureHeight))
{
}

// Output pixel i covers [i, i + 1) * sourceLength / outLength of the source,
// in exact integer arithmetic (units of 1 / outLength of a source pixel).
std::vector<FrameScaler::Tap> FrameScaler::taps(int sourceLength, int outLength)
{
    std::vector<Tap> result(static_cast<std::size_t>(outLength));
    const long long span = sourceLength; // the footprint's length, in 1 / outLength
    for (int i = 0; i < outLength; ++i) {
        const long long begin = static_cast<long long>(i) * sourceLength;
        const long long end = begin + span;
        const int from = static_cast<int>(begin / outLength);
        const long long boundary = static_cast<long long>(from + 1) * outLength;
        // Enlarging: the footprint is shorter than a source pixel, so it
        // reaches at most into the next one.
        const long long inFirst = std::min(end, boundary) - begin;
        Uint32 first = static_cast<Uint32>((inFirst * kOne + span / 2) / span);
        first = std::min(first, kOne);
        result[static_cast<std::size_t>(i)] = {std::min(from, sourceLength - 1), first, kOne - first};
    }
    return result;
}

void FrameScaler::scale(const RgbImage& source, RgbImage& out) const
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
