#include "refraction.h"

#include "toolkit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

Uint16* pixelRow(SDL_Surface* surface, int y)
{
    return reinterpret_cast<Uint16*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
}

bool sameLayout(const SDL_PixelFormat* a, const SDL_PixelFormat* b)
{
    return a->BytesPerPixel == 2 && b->BytesPerPixel == 2 && a->BitsPerPixel == b->BitsPerPixel && a->Rmask == b->Rmask && a->Gmask == b->Gmask && a->Bmask == b->Bmask && a->Amask == b->Amask;
}

// How much of each block SDL's cut to the screen leaves, per column and per
// row of blocks: from cut to limit, counted from the block's corner.
struct Cuts {
    bool none;
    int colCut[kMaxDirectSquare];
    int colLimit[kMaxDirectSquare];
    int rowCut[kMaxDirectSquare];
    int rowLimit[kMaxDirectSquare];
};

// The cuts of a square at (x, y): its corner keeps only 16 bits, as in the block's SDL_Rect.
void cutToScreen(Cuts& cuts, const SDL_Surface* screen, Sint16 x, Sint16 y, int blocks)
{
    cuts.none = true;
    for (int i = 0; i < blocks; ++i) {
        const int fromX = static_cast<Sint16>(x + i);
        const int fromY = static_cast<Sint16>(y + i);
        cuts.colCut[i] = std::max(0, -fromX);
        cuts.colLimit[i] = std::min(kBlockSize, screen->w - fromX);
        cuts.rowCut[i] = std::max(0, -fromY);
        cuts.rowLimit[i] = std::min(kBlockSize, screen->h - fromY);
        cuts.none = cuts.none && cuts.colCut[i] == 0 && cuts.colLimit[i] == kBlockSize && cuts.rowCut[i] == 0 && cuts.rowLimit[i] == kBlockSize;
    }
}

Cuts noCuts(int blocks)
{
    Cuts cuts;
    cuts.none = true;
    for (int i = 0; i < blocks; ++i) {
        cuts.colCut[i] = 0;
        cuts.rowCut[i] = 0;
        cuts.colLimit[i] = kBlockSize;
        cuts.rowLimit[i] = kBlockSize;
    }
    return cuts;
}

struct Wave {
    const Sint32* table;
    Uint32 halfSize;
    Uint32 phase;
};

// The furthest a block's two table positions lie past the phase.
constexpr int kDySpan = (kDyRowStep + kDyColStep) * (kMaxDirectSquare - 1) + 1;
constexpr int kDxSpan = (kDxRowStep + kDxColStep) * (kMaxDirectSquare - 1) + 1;

// One offset for each table position from the phase on, start being the
// half's first entry: a division for each position rather than for each block.
template <int kSpan>
void offsetsFrom(Sint8 (&offsets)[kSpan], const Wave& wave, const Sint32* start)
{
    Uint32 at = wave.phase % wave.halfSize;
    for (int k = 0; k < kSpan; ++k) {
        offsets[k] = static_cast<Sint8>(start[at] / kOffsetDivisor);
        at = at + 1 < wave.halfSize ? at + 1 : 0;
    }
}

bool wholeBlock(const Cuts& cuts, int row, int col)
{
    return cuts.colCut[col] == 0 && cuts.colLimit[col] == kBlockSize && cuts.rowCut[row] == 0 && cuts.rowLimit[row] == kBlockSize;
}

// Each square pixel's last block into map.lastBlock (kNoBlock where none
// reaches it), and each block's shift on a screen with rows of pitch pixels,
// for blocks cut as cuts says: a cut block is a narrower or shorter box that
// reads each of its pixels where the whole block would, since every cut SDL
// makes moves source and destination together. Whole blocks go by their
// corners and the running maxima; the few a cut narrows are laid over the
// result one by one.
void findLastBlocks(RippleMap& map, const Wave& wave, int blocks, int width, int height, int pitch, const Cuts& cuts)
{
    constexpr int kSide = RippleMap::kCornerSide;
    constexpr int kBefore = kBlockSize - 1;
    Sint8 dyFrom[kDySpan];
    Sint8 dxFrom[kDxSpan];
    offsetsFrom(dyFrom, wave, wave.table);
    offsetsFrom(dxFrom, wave, wave.table + wave.halfSize);
    std::fill(std::begin(map.corners), std::end(map.corners), RippleMap::kNoBlock);
    bool narrowed = false;
    for (int row = 0; row < blocks; ++row) {
        const Sint8* dyAt = dyFrom + kDyRowStep * row;
        const Sint8* dxAt = dxFrom + kDxRowStep * row;
        for (int col = 0; col < blocks; ++col) {
            const int dy = dyAt[kDyColStep * col];
            const int dx = dxAt[kDxColStep * col];
            const int number = row * blocks + col;
            map.blockShift[number] = -(dy * pitch + dx);
            if (!cuts.none && !wholeBlock(cuts, row, col)) {
                narrowed = true;
                continue;
            }
            // A corner further out reaches no pixel of the square.
            const int cornerX = col + dx + kBefore;
            const int cornerY = row + dy + kBefore;
            if (static_cast<unsigned>(cornerX) < static_cast<unsigned>(width + kBefore) && static_cast<unsigned>(cornerY) < static_cast<unsigned>(height + kBefore)) {
                map.corners[cornerY * kSide + cornerX] = static_cast<Sint16>(number);
            }
        }
    }
    // Every row and column of the scratch, whatever the square's size: loops
    // of a fixed length are made eight lanes wide at every optimisation level.
    for (int y = 0; y < kSide; ++y) {
        const Sint16* __restrict from = map.corners + y * kSide;
        Sint16* __restrict to = map.across + y * kMaxDirectSquare;
        for (int u = 0; u < kMaxDirectSquare; ++u) {
            to[u] = from[u];
        }
        for (int k = 1; k < kBlockSize; ++k) {
            for (int u = 0; u < kMaxDirectSquare; ++u) {
                to[u] = std::max(to[u], from[u + k]);
            }
        }
    }
    for (int v = 0; v < kMaxDirectSquare; ++v) {
        Sint16* __restrict to = map.lastBlock + v * kMaxDirectSquare;
        const Sint16* __restrict from = map.across + v * kMaxDirectSquare;
        for (int u = 0; u < kMaxDirectSquare; ++u) {
            to[u] = from[u];
        }
        for (int k = 1; k < kBlockSize; ++k) {
            from += kMaxDirectSquare;
            for (int u = 0; u < kMaxDirectSquare; ++u) {
                to[u] = std::max(to[u], from[u]);
            }
        }
    }
    if (!narrowed) {
        return;
    }
    for (int row = 0; row < blocks; ++row) {
        for (int col = 0; col < blocks; ++col) {
            if (wholeBlock(cuts, row, col)) {
                continue;
            }
            const int number = row * blocks + col;
            const int toX = col + dxFrom[kDxRowStep * row + kDxColStep * col];
            const int toY = row + dyFrom[kDyRowStep * row + kDyColStep * col];
            const int left = std::max(toX + cuts.colCut[col], 0);
            const int right = std::min(toX + cuts.colLimit[col], width);
            const int top = std::max(toY + cuts.rowCut[row], 0);
            const int bottom = std::min(toY + cuts.rowLimit[row], height);
            for (int v = top; v < bottom; ++v) {
                Sint16* to = map.lastBlock + v * kMaxDirectSquare;
                for (int u = left; u < right; ++u) {
                    to[u] = std::max(to[u], static_cast<Sint16>(number));
                }
            }
        }
    }
}

// The map of a square no cut touches.
void buildMap(RippleMap& map, const Wave& wave, int blocks, int width, int height, int pitch)
{
    findLastBlocks(map, wave, blocks, width, height, pitch, noCuts(blocks));
    for (int v = 0; v < height; ++v) {
        const Sint16* last = map.lastBlock + v * kMaxDirectSquare;
        Sint32* source = map.source + v * width;
        for (int u = 0; u < width; ++u) {
            source[u] = last[u] == RippleMap::kNoBlock ? RippleMap::kUncovered : v * pitch + u + map.blockShift[last[u]];
        }
    }
    map.built = true;
    map.phase = wave.phase;
    map.blocks = blocks;
    map.pitch = pitch;
    map.width = width;
    map.height = height;
}

} // namespace

bool canRebuildDirectly(const SDL_Surface* screen, const SDL_Surface* work)
{
    // With a key or surface alpha SDL blends or skips instead of copying.
    const bool plainSource = (screen->flags & (SDL_SRCCOLORKEY | SDL_SRCALPHA)) == 0;
    const bool fits = work->w <= kMaxDirectSquare && work->h <= kMaxDirectSquare;
    return sameLayout(screen->format, work->format) && plainSource && screen->locked == 0 && work->locked == 0 && fits;
}

void rebuildSquare(SDL_Surface* screen, SDL_Surface* work, Sint16 x, Sint16 y, int blocks, Uint32 phase,
                   const Sint32* waveTable, Uint32 halfSize, Uint16 black, RippleMap& map)
{
    const Wave wave = {waveTable, halfSize, phase};
    const int width = work->w;
    const int pitch = screen->pitch / 2;
    const SDL_Rect clip = work->clip_rect;
    const int clipRight = clip.x + clip.w;
    const int clipBottom = clip.y + clip.h;
    // With every block reading off the screen, SDL's cut leaves nothing of
    // any: the fill alone, and no map needed.
    const bool offScreen = x + blocks - 1 + kBlockSize <= 0 || x >= screen->w || y + blocks - 1 + kBlockSize <= 0 || y >= screen->h;
    if (offScreen) {
        lockSurface(screen);
        lockSurface(work);
        for (int v = clip.y; v < clipBottom; ++v) {
            std::fill(pixelRow(work, v) + clip.x, pixelRow(work, v) + clipRight, black);
        }
        unlockSurface(work);
        unlockSurface(screen);
        return;
    }
    Cuts cuts;
    cutToScreen(cuts, screen, x, y, blocks);
    const bool wholeWork = clip.x == 0 && clip.y == 0 && clipRight == width && clipBottom == work->h;

    lockSurface(screen);
    lockSurface(work);
    if (wholeWork && cuts.none) {
        if (!map.built || map.phase != phase || map.blocks != blocks || map.pitch != pitch || map.width != width || map.height != work->h) {
            buildMap(map, wave, blocks, width, work->h, pitch);
        }
        const Uint16* corner = pixelRow(screen, y) + x;
        for (int v = 0; v < work->h; ++v) {
            Uint16* to = pixelRow(work, v);
            const Sint32* from = map.source + v * width;
            for (int u = 0; u < width; ++u) {
                to[u] = from[u] == RippleMap::kUncovered ? black : corner[from[u]];
            }
        }
        unlockSurface(work);
        unlockSurface(screen);
        return;
    }

    // A square the cut reaches, or whose work surface is clipped: last
    // blocks of its own, each read where it lies on the screen. The corner
    // lies within a square's length of the screen, so no block's x or y wraps
    // at 16 bits, and the screen's pixels are counted from its first.
    findLastBlocks(map, wave, blocks, width, work->h, pitch, cuts);
    const Uint16* pixels = static_cast<const Uint16*>(screen->pixels);
    for (int v = clip.y; v < clipBottom; ++v) {
        Uint16* to = pixelRow(work, v);
        const Sint16* last = map.lastBlock + v * kMaxDirectSquare;
        const int at = (y + v) * pitch + x;
        for (int u = clip.x; u < clipRight; ++u) {
            to[u] = last[u] == RippleMap::kNoBlock ? black : pixels[at + u + map.blockShift[last[u]]];
        }
    }
    unlockSurface(work);
    unlockSurface(screen);
}
