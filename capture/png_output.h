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
// the result does not depend on the SDL underneath. A 16-bit surface goes
// through a table of all 65,536 pixel values built from that rule.
void surfaceToRgb(SDL_Surface* surface, RgbImage& out);
// The same, one pixel at a time by the rule itself: the definition the table follows.
void surfaceToRgbByRule(SDL_Surface* surface, RgbImage& out);

// How hard libpng squeezes. Fast: zlib level 1 and no row filter, about four
// times quicker than libpng's default for files about 40 % larger.
enum class PngEffort {
    Fast,
    Default
};

// The image as the bytes of an 8-bit RGB PNG file, with no time stamp so
// equal pictures give equal files. False with one line in `error` on failure.
bool encodePng(const RgbImage& image, PngEffort effort, std::vector<unsigned char>& bytes, std::string& error);
// Writes the image as a PNG file. On failure the partial file is removed and
// `error` names the file and the system's reason.
bool writePng(const std::string& path, const RgbImage& image, std::string& error, PngEffort effort = PngEffort::Fast);
// Writes the image's bytes to an open stream; false when the stream refuses them.
bool writeRaw(std::FILE* stream, const RgbImage& image);
