// Frames for video sites: the 800 x 600 picture scaled to a 16:9 frame, its
// 4:3 shape kept, centred between black bars.
//
// The scale is an integer nearest-neighbour step up (x2 for 1080p, x3 for
// 1440p, x4 for 2160p) followed by an area step down to the final size (x0.9,
// x0.8, x0.9). A plain nearest-neighbour scale by 1.8 makes every source pixel
// one or two pixels wide in an uneven beat, which shows as letters of wobbling
// thickness; a smooth (bilinear or bicubic) scale blurs every edge. The area
// step down keeps each source pixel a solid block of colour of the same width
// everywhere, with at most one blended pixel where two blocks meet.
//
// Since the step up is a pure repetition of pixels, both steps together are
// computed at once as an area average over the source: each output pixel is
// the mean of the source pixels under its footprint, weighted by how much of
// them it covers (two source pixels at most on each axis).
#pragma once

#include "capture_options.h"
#include "png_output.h"

#include <vector>

class FrameScaler {
public:
    FrameScaler(int sourceWidth, int sourceHeight, const OutputSize& size);
    // Whether the frames need scaling at all.
    bool needed() const { return !identity; }
    // The source picture scaled into the output frame, bars included.
    void scale(const RgbImage& source, RgbImage& out) const;

private:
    // One output column or row: the first source pixel it covers and the
    // weight of it and the next one, in 1/65536.
    struct Tap {
        int from;
        Uint32 first;
        Uint32 second;
    };
    static std::vector<Tap> taps(int sourceLength, int outLength);

    OutputSize size;
    int left;
    int top;
    bool identity;
    std::vector<Tap> columns;
    std::vector<Tap> rows;
};
