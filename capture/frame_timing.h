// The capture's clock: which tick count each frame is drawn at, and which
// samples of the soundtrack go with them. Pure integer arithmetic, so two
// captures of the same span agree to the millisecond and to the sample.
//
// A capture plays the show as a program drawing exactly fps / fpsDenominator
// frames a second would (60000 / 1001 for the 59.94 some players expect).
// Frame k is drawn at the tick count
//
//     tick(k) = startMs + floor(k * 1000 * fpsDenominator / fps)
//
// (floor(k * 1001 / 60) at 59.94)
// with floor rounding toward minus infinity. Frames 0 to frameCount() - 1 are
// written: every frame whose tick lies in [startMs, startMs + durationMs).
// The frames before the start (k < 0, back to the first one at tick 0 or
// later) are not drawn, but they still move the panes, which travel one step
// per frame while frames come more than 10 ms apart (or, at the live pane
// speed, once every 11 ms of the clock). When startMs * fps is a
// multiple of 1000 (any whole second) the grid is that of a capture from 0,
// so spans captured one after another join without a seam.
//
// The sound covers the same span: sample frames firstSample() up to
// firstSample() + sampleCount() of the music, counted from its first sample,
// each bound being floor(ms * rate / 1000).
#pragma once

#include <SDL/SDL.h>

struct FrameSpan {
    Uint32 startMs = 0;
    Uint32 durationMs = 0;
    int fps = 60;
    int fpsDenominator = 1;

    // The tick count frame k is drawn at; k may be negative, down to firstFrame().
    Uint32 tick(long long k) const;
    // The number of frames written.
    long long frameCount() const;
    // The earliest frame the show runs through: the first one at tick 0 or later.
    long long firstFrame() const;
    // The first sample frame of the music that belongs to the span, at `rate` per second.
    long long firstSample(int rate) const;
    // How many sample frames of the music belong to the span.
    long long sampleCount(int rate) const;
};

// How often the panes get the chance to move.
//
// A pane steps at most once every 11 ms. The demo on any usual machine draws
// a frame in a few milliseconds, so a pane steps on the first pass after its
// 11 ms are up: about 90 px/s on each axis. `Live` shows that speed whatever
// the capture's frame rate: between two captured frames the show runs a pass
// at every millisecond of the clock, moving the panes without drawing, the way
// the program running flat out would (1000/11 = 90.9 px/s). `PerFrame` runs
// one pass per captured frame only, like a program drawing exactly `fps`
// frames a second: the panes then travel one pixel per frame while frames
// come more than 10 ms apart (60 px/s at 60 fps, 50 px/s at 100 fps).
enum class PaneSpeed {
    Live,
    PerFrame
};
