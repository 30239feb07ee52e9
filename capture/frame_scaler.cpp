#include "frame_scaler.h"

#include <algorithm>
#include <cstdint>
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
    for (std::size_t x = 0; x < columns.size(); ++x) {
        const Tap& column = columns[x];
        const std::size_t source = static_cast<std::size_t>(column.from) * kChannels;
        // A weight on the pixel past the last one is always 0; no need to read it.
        if (column.second == 0 || column.from + 1 >= sourceWidth) {
            wholeColumns.push_back({source, x * kChannels});
        } else {
            blendedColumns.push_back({source, x * kChannels, column.first, column.second});
        }
    }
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

void FrameScaler::weighRow(const RgbImage& source, int row, Uint32* to) const
{
    const Uint8* from = source.pixels.data() + static_cast<std::size_t>(row) * source.width * kChannels;
    // Most columns lie within one source pixel (f = 1): its value, scaled up.
    for (const Whole& column : wholeColumns) {
        const Uint8* a = from + column.source;
        Uint32* value = to + column.out;
        value[0] = static_cast<Uint32>(a[0]) << 16;
        value[1] = static_cast<Uint32>(a[1]) << 16;
        value[2] = static_cast<Uint32>(a[2]) << 16;
    }
    for (const Blend& column : blendedColumns) {
        const Uint8* a = from + column.source;
        const Uint8* b = a + kChannels;
        Uint32* value = to + column.out;
        value[0] = a[0] * column.first + b[0] * column.second;
        value[1] = a[1] * column.first + b[1] * column.second;
        value[2] = a[2] * column.first + b[2] * column.second;
    }
}

void FrameScaler::scale(const RgbImage& source, RgbImage& out) const
{
    if (identity) {
        out = source;
        return;
    }
    const std::size_t outStride = static_cast<std::size_t>(size.width) * kChannels;
    const std::size_t rowValues = columns.size() * kChannels;
    // A frame of another size is made black; one of this size keeps its bars
    // (see the header): only the picture is written.
    if (out.width != size.width || out.height != size.height || out.pixels.size() != outStride * size.height) {
        out.width = size.width;
        out.height = size.height;
        out.pixels.assign(outStride * size.height, 0);
    }
    const int lastRow = source.height - 1;
    std::vector<Uint32> weighed[2] = {std::vector<Uint32>(rowValues), std::vector<Uint32>(rowValues)};
    int weighedRow[2] = {-1, -1};
    // The weighted source row, made when first needed (rows are visited in order).
    const auto weighedFor = [&](int sourceRow) -> const Uint32* {
        for (int i = 0; i < 2; ++i) {
            if (weighedRow[i] == sourceRow) {
                return weighed[i].data();
            }
        }
        const int slot = weighedRow[0] < weighedRow[1] ? 0 : 1;
        weighRow(source, sourceRow, weighed[slot].data());
        weighedRow[slot] = sourceRow;
        return weighed[slot].data();
    };
    const Uint8* lastWhole = nullptr; // the last output row made within one source row
    int lastWholeFrom = -1;
    for (int y = 0; y < size.pictureHeight; ++y) {
        const Tap& row = rows[static_cast<std::size_t>(y)];
        Uint8* to = out.pixels.data() + (top + y) * outStride + left * kChannels;
        if (row.second == 0) {
            if (row.from == lastWholeFrom) {
                std::memcpy(to, lastWhole, rowValues);
                continue;
            }
            // g = 1: out = round((a f + b (1-f)) * 65536 / 2^32), exactly.
            const Uint32* upper = weighedFor(row.from);
            for (std::size_t i = 0; i < rowValues; ++i) {
                to[i] = static_cast<Uint8>((upper[i] + (1u << 15)) >> 16);
            }
            lastWhole = to;
            lastWholeFrom = row.from;
            continue;
        }
        const Uint32* upper = weighedFor(row.from);
        const Uint32* lower = weighedFor(std::min(row.from + 1, lastRow));
        const std::uint64_t first = row.first;
        const std::uint64_t second = row.second;
        for (std::size_t i = 0; i < rowValues; ++i) {
            to[i] = static_cast<Uint8>((upper[i] * first + lower[i] * second + (1ull << 31)) >> 32);
        }
    }
}
