/*
 * Builds one contact-sheet picture: the constructor sizes the grid and fills it with a dark
 * background, then `place` is called once per cell to shrink a frame into that cell and draw its
 * label in the strip below. The static helpers `frameForCell` and `label` let callers pick each
 * cell's frame and label text.
 */
#include "contact_sheet.h"

#include "toolkit.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr int kChannels = 3;
constexpr int kLabelHeight = 22;
constexpr int kGap = 4;
constexpr Uint8 kBackground = 40;
constexpr SDL_Color kLabelColour = {230, 230, 230, 0};
constexpr int kLabelIndent = 4;
constexpr Uint32 kMsPerMinute = 60000;
constexpr Uint32 kMsPerSecond = 1000;

} // namespace

ContactSheet::ContactSheet(int count, int frameWidth, int frameHeight)
{
    // For example, a count of 12 gives ceil(3.46) = 4 columns and (12 + 3) / 4 = 3 rows.
    columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    const int rows = (count + columns - 1) / columns;
    cellWidth = frameWidth / kShrink;
    cellHeight = frameHeight / kShrink + kLabelHeight;
    sheet.width = columns * cellWidth + (columns + 1) * kGap;
    sheet.height = rows * cellHeight + (rows + 1) * kGap;
    // Gaps and unfilled cells keep this grey, since `place` writes only the pixels of its own
    // frame and label.
    sheet.pixels.assign(static_cast<std::size_t>(sheet.width) * sheet.height * kChannels, kBackground);
}

// The product is taken in long long; for example, cell 3 of 12 over 600 frames gives 150.
long long ContactSheet::frameForCell(int cell, int count, long long frameCount) { return cell * frameCount / count; }

std::string ContactSheet::label(Uint32 ticks)
{
    char text[32];
    // For example, 393216 ticks gives 6 minutes, 33 seconds and 216 ms, so "6:33.216".
    std::snprintf(text, sizeof text, "%u:%02u.%03u", ticks / kMsPerMinute, ticks % kMsPerMinute / kMsPerSecond,
                  ticks % kMsPerSecond);
    return text;
}

void ContactSheet::place(int cell, const RgbImage& frame, const std::string& text, TTF_Font* font)
{
    const int left = kGap + (cell % columns) * (cellWidth + kGap);
    const int top = kGap + (cell / columns) * (cellHeight + kGap);
    const int width = frame.width / kShrink;
    const int height = frame.height / kShrink;
    const std::size_t sheetStride = static_cast<std::size_t>(sheet.width) * kChannels;
    const std::size_t frameStride = static_cast<std::size_t>(frame.width) * kChannels;
    for (int y = 0; y < height; ++y) {
        Uint8* to = sheet.pixels.data() + (top + y) * sheetStride + left * kChannels;
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < kChannels; ++c) {
                unsigned sum = 0;
                for (int dy = 0; dy < kShrink; ++dy) {
                    const Uint8* from = frame.pixels.data() + (y * kShrink + dy) * frameStride + x * kShrink * kChannels + c;
                    for (int dx = 0; dx < kShrink; ++dx) {
                        sum += from[dx * kChannels];
                    }
                }
                *to++ = static_cast<Uint8>((sum + kShrink * kShrink / 2) / (kShrink * kShrink));
            }
        }
    }
    if (font == nullptr) {
        return;
    }
    // Solid rendering: index 0 is the background, anything else is ink.
    SDL_Surface* rendered = TTF_RenderText_Solid(font, text.c_str(), kLabelColour);
    if (rendered == nullptr) {
        return;
    }
    const int labelTop = top + height + (kLabelHeight - rendered->h) / 2;
    // The surface is locked before getPixel reads it.
    lockSurface(rendered);
    for (int y = 0; y < rendered->h; ++y) {
        for (int x = 0; x < rendered->w && kLabelIndent + x < cellWidth; ++x) {
            const int row = labelTop + y;
            // Label rows that fall outside the strip below the picture are skipped, so a tall
            // glyph never overwrites the frame or the next cell.
            if (row < top + height || row >= top + cellHeight || getPixel(rendered, x, y) == 0) {
                continue;
            }
            Uint8* to = sheet.pixels.data() + row * sheetStride + (left + kLabelIndent + x) * kChannels;
            to[0] = kLabelColour.r;
            to[1] = kLabelColour.g;
            to[2] = kLabelColour.b;
        }
    }
    unlockSurface(rendered);
    SDL_FreeSurface(rendered);
}
