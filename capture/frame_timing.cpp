/*
 * Derives each frame's tick, the frame range and the sound's sample bounds with integer floor and
 * ceiling division, so no floating-point rounding enters.
 */
#include "frame_timing.h"

namespace {

constexpr long long kMsPerSecond = 1000;

// Division rounding toward minus infinity, for a positive divisor.
long long floorDiv(long long value, long long divisor)
{
    const long long quotient = value / divisor;
    // C++ division truncates toward zero: -7 / 2 gives -3 with remainder -1, so the quotient is
    // lowered to -4.
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

long long ceilDiv(long long value, long long divisor) { return -floorDiv(-value, divisor); }

} // namespace

Uint32 FrameSpan::tick(long long k) const
{
    return static_cast<Uint32>(startMs + floorDiv(k * kMsPerSecond * fpsDenominator, fps));
}

long long FrameSpan::frameCount() const
{
    return ceilDiv(static_cast<long long>(durationMs) * fps, kMsPerSecond * fpsDenominator);
}

long long FrameSpan::firstFrame() const
{
    // Negated floor of startMs * fps / (1000 * fpsDenominator): startMs 1001 at 60 fps gives -60,
    // and tick(-60) is 1, while tick(-61) would be -16.
    return -floorDiv(static_cast<long long>(startMs) * fps, kMsPerSecond * fpsDenominator);
}

long long FrameSpan::firstSample(int rate) const { return floorDiv(static_cast<long long>(startMs) * rate, kMsPerSecond); }

long long FrameSpan::sampleCount(int rate) const
{
    const long long endMs = static_cast<long long>(startMs) + durationMs;
    return floorDiv(endMs * rate, kMsPerSecond) - firstSample(rate);
}
