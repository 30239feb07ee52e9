// Pictures out of the capture: a surface as 8-bit RGB, and that RGB as a PNG
// file (through libpng) or as raw bytes for a video encoder.
//
// Pixel layout of RgbImage: rows top to bottom, each pixel three bytes red,
// green, blue, no padding; exactly what ffmpeg reads as -pix_fmt rgb24.
#pragma once

#include <SDL/SDL.h>

#include <cstdio>
#include <string>
#include <vector>

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<Uint8> pixels; // width * height * 3 bytes
};

// The surface's pixels as RGB. Each channel of fewer than 8 bits is widened
// by v * 255 / max, rounded to nearest, so 16-bit white is 255, 255, 255 and
// the result does not depend on the SDL underneath.
void surfaceToRgb(SDL_Surface* surface, RgbImage& out);
// Writes the image as an 8-bit RGB PNG, with no time stamp so equal pictures
// give equal files. On failure returns false and sets `error` to one line.
bool writePng(const std::string& path, const RgbImage& image, std::string& error);
// Writes the image's bytes to an open stream; false when the stream refuses them.
bool writeRaw(std::FILE* stream, const RgbImage& image);
