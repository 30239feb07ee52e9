// A contact sheet: evenly spaced frames of a capture in one picture, each
// shrunk to a quarter of its size and labelled with its time in the show, so
// the whole span can be judged at a glance.
//
// Layout: ceil(sqrt(count)) columns, as many rows as needed, filled row by
// row; each cell is the shrunk frame over a strip holding its label.
#pragma once

#include "png_output.h"

#include <SDL/SDL_ttf.h>

#include <string>

class ContactSheet {
public:
    // Frames are shrunk by this factor, each output pixel the mean of a square of this side.
    static constexpr int kShrink = 4;

    ContactSheet(int count, int frameWidth, int frameHeight);

    // The frame of a span of frameCount frames that cell `cell` shows: floor(cell * frameCount / count).
    static long long frameForCell(int cell, int count, long long frameCount);
    // The label of a frame drawn at `ticks`: minutes, seconds and milliseconds, as "6:33.216".
    static std::string label(Uint32 ticks);

    // Puts a frame into its cell with its label, rendered in `font` (none: no label).
    void place(int cell, const RgbImage& frame, const std::string& text, TTF_Font* font);
    const RgbImage& image() const { return sheet; }

private:
    int columns;
    int cellWidth;
    int cellHeight;
    RgbImage sheet;
};
