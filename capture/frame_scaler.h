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
// them it covers (two source pixels at most on each axis). The rule, for
// channel values a, b (upper row) and c, d (lower row), column weights f, 1-f
// and row weights g, 1-g, each in 1/65536:
//
//     out = round(((a f + b (1-f)) g + (c f + d (1-f)) (1-g)) / 2^32)
//
// scaleByRule() computes exactly that, pixel by pixel. scale() gives the same
// bytes about five times faster: each source row is weighted across once
// (a f + b (1-f), kept whole in 32 bits) and used by the two or three output
// rows over it; an output row that lies within one source row (g = 1, more
// than half of them) is that row's bytes, made once and copied.
#pragma once

#include "capture_options.h"
#include "png_output.h"

#include <vector>

class FrameScaler {
public:
    FrameScaler(int sourceWidth, int sourceHeight, const OutputSize& size);
    // Whether the frames need scaling at all.
    bool needed() const { return !identity; }
    // The source picture scaled into the output frame. `out` is made black
    // first when it is not of the output size; a frame of that size is taken
    // to have its black bars already (one this scaler filled), and only the
    // picture between them is written.
    void scale(const RgbImage& source, RgbImage& out) const;
    // The same bytes, by the rule one pixel at a time: the definition scale() follows.
    void scaleByRule(const RgbImage& source, RgbImage& out) const;

private:
    // One output column or row: the first source pixel it covers and the
    // weight of it and the next one, in 1/65536.
    struct Tap {
        int from;
        Uint32 first;
        Uint32 second;
    };
    static std::vector<Tap> taps(int sourceLength, int outLength);
    // Source row `row` weighted across: a f + b (1-f) for every output column and channel.
    void weighRow(const RgbImage& source, int row, Uint32* to) const;

    OutputSize size;
    int left;
    int top;
    bool identity;
    std::vector<Tap> columns;
    std::vector<Tap> rows;
    // The output columns within one source pixel, and those that blend two:
    // where their source pixel starts in a source row, where they go in an
    // output row (in values), and the weights.
    struct Whole {
        std::size_t source;
        std::size_t out;
    };
    struct Blend {
        std::size_t source;
        std::size_t out;
        Uint32 first;
        Uint32 second;
    };
    std::vector<Whole> wholeColumns;
    std::vector<Blend> blendedColumns;
};
