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
// A block's row and column come back out of its number with a shift and a mask.
constexpr int kRowShift = 7;
static_assert(kMaxDirectSquare == 1 << kRowShift, "block numbers keep the column in their low bits");

// Each block's two offsets at one phase, by its place in the two runs.
struct Offsets {
    const Sint8* dy;
    const Sint8* dx;

    int dyOf(int row, int col) const { return dy[kDyRowStep * row + kDyColStep * col]; }
    int dxOf(int row, int col) const { return dx[kDxRowStep * row + kDxColStep * col]; }
};

Offsets offsetsAt(RippleMap& map, const Wave& wave)
{
    if (map.offsetsOf != wave.table || map.dyOffsets.size() != wave.halfSize + kDySpan) {
        map.dyOffsets.resize(wave.halfSize + kDySpan);
        map.dxOffsets.resize(wave.halfSize + kDxSpan);
        for (size_t k = 0; k < map.dyOffsets.size(); ++k) {
            map.dyOffsets[k] = static_cast<Sint8>(wave.table[k % wave.halfSize] / kOffsetDivisor);
        }
        for (size_t k = 0; k < map.dxOffsets.size(); ++k) {
            map.dxOffsets[k] = static_cast<Sint8>(wave.table[wave.halfSize + k % wave.halfSize] / kOffsetDivisor);
        }
        map.offsetsOf = wave.table;
    }
    const Uint32 phase = wave.phase % wave.halfSize;
    return {map.dyOffsets.data() + phase, map.dxOffsets.data() + phase};
}

// Eight block numbers side by side, for the running maxima and for laying
// a cut block's rows, which the compiler does not make wide itself at every
// optimisation level: two of them are a run.
typedef Sint16 Lanes __attribute__((vector_size(16)));
constexpr int kLanes = 8;
static_assert(2 * kLanes == RippleMap::kRun, "a run is two sets of lanes");
constexpr Lanes kFirstLanes = {0, 1, 2, 3, 4, 5, 6, 7};
constexpr Lanes kSecondLanes = {8, 9, 10, 11, 12, 13, 14, 15};

Lanes loadLanes(const Sint16* from)
{
    Lanes lanes;
    std::memcpy(&lanes, from, sizeof lanes);
    return lanes;
}

void storeLanes(Sint16* to, Lanes lanes) { std::memcpy(to, &lanes, sizeof lanes); }

Lanes greater(Lanes a, Lanes b) { return a > b ? a : b; }

// Each square pixel's last block into map.lastBlock (kNoBlock where none
// reaches it), for blocks cut as cuts says: a cut block is a narrower or
// shorter box that reads each of its pixels where the whole block would,
// since every cut SDL makes moves source and destination together. Whole
// blocks go by their corners and the running maxima; the few a cut narrows
// are laid over the result one by one.
void findLastBlocks(RippleMap& map, const Offsets& offsets, int blocks, int width, int height, int pitch, const Cuts& cuts)
{
    constexpr int kSide = RippleMap::kCornerSide;
    constexpr int kBefore = kBlockSize - 1;
    // Which rows and columns of blocks a cut leaves whole, narrows, or takes away.
    bool rowWhole[kMaxDirectSquare];
    bool colWhole[kMaxDirectSquare];
    int narrowCols[kMaxDirectSquare];
    int narrowColCount = 0;
    bool narrowed = false;
    int firstRow = blocks, lastRow = -1, firstCol = blocks, lastCol = -1;
    for (int i = 0; i < blocks; ++i) {
        rowWhole[i] = cuts.rowCut[i] == 0 && cuts.rowLimit[i] == kBlockSize;
        colWhole[i] = cuts.colCut[i] == 0 && cuts.colLimit[i] == kBlockSize;
        if (!colWhole[i] && cuts.colCut[i] < cuts.colLimit[i]) {
            narrowCols[narrowColCount++] = i;
        }
        narrowed = narrowed || (!rowWhole[i] && cuts.rowCut[i] < cuts.rowLimit[i]);
        if (rowWhole[i]) {
            firstRow = std::min(firstRow, i);
            lastRow = i;
        }
        if (colWhole[i]) {
            firstCol = std::min(firstCol, i);
            lastCol = i;
        }
    }
    narrowed = narrowed || narrowColCount > 0;

    std::fill(std::begin(map.corners), std::end(map.corners), RippleMap::kNoBlock);
    // The whole blocks lie in one run of rows and columns: a cut takes from the ends only.
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int col = firstCol; col <= lastCol; ++col) {
            // A corner further out reaches no pixel of the square: it is
            // stored in the spare place past the corners, which nothing reads.
            const int dx = offsets.dxOf(row, col);
            const int dy = offsets.dyOf(row, col);
            const int number = (row << kRowShift) + col;
            map.blockShift[number] = -(dy * pitch + dx);
            const int cornerX = col + dx + kBefore;
            const int cornerY = row + dy + kBefore;
            const bool inside = static_cast<unsigned>(cornerX) < static_cast<unsigned>(width + kBefore) && static_cast<unsigned>(cornerY) < static_cast<unsigned>(height + kBefore);
            map.corners[inside ? cornerY * kSide + cornerX : RippleMap::kSpareCorner] = static_cast<Sint16>(number);
        }
    }
    // Every row and column of the scratch, whatever the square's size, in
    // lanes of eight: so wide at every optimisation level.
    for (int y = 0; y < kSide; ++y) {
        const Sint16* from = map.corners + y * kSide;
        Sint16* to = map.across + y * kMaxDirectSquare;
        for (int u = 0; u < kMaxDirectSquare; u += kLanes) {
            Lanes most = loadLanes(from + u);
            for (int k = 1; k < kBlockSize; ++k) {
                most = greater(most, loadLanes(from + u + k));
            }
            storeLanes(to + u, most);
        }
    }
    for (int v = 0; v < kMaxDirectSquare; ++v) {
        Sint16* to = map.lastBlock + v * kMaxDirectSquare;
        for (int u = 0; u < kMaxDirectSquare; u += kLanes) {
            const Sint16* from = map.across + v * kMaxDirectSquare + u;
            Lanes most = loadLanes(from);
            for (int k = 1; k < kBlockSize; ++k) {
                most = greater(most, loadLanes(from + k * kMaxDirectSquare));
            }
            storeLanes(to + u, most);
        }
    }
    if (!narrowed) {
        return;
    }
    const auto layOver = [&](int row, int col) {
        const int number = (row << kRowShift) + col;
        const int dx = offsets.dxOf(row, col);
        const int dy = offsets.dyOf(row, col);
        map.blockShift[number] = -(dy * pitch + dx);
        const int toX = col + dx;
        const int toY = row + dy;
        const int left = std::max(toX + cuts.colCut[col], 0);
        const int right = std::min(toX + cuts.colLimit[col], width);
        const int top = std::max(toY + cuts.rowCut[row], 0);
        const int bottom = std::min(toY + cuts.rowLimit[row], height);
        if (left >= right) {
            return;
        }
        // A row of the box as a run of a fixed length: the block's number,
        // then kNoBlock, which leaves what it lands on as it was.
        const Lanes width8 = Lanes{} + static_cast<Sint16>(right - left);
        const Lanes number8 = Lanes{} + static_cast<Sint16>(number);
        const Lanes none8 = Lanes{} + RippleMap::kNoBlock;
        const Lanes first = kFirstLanes < width8 ? number8 : none8;
        const Lanes second = kSecondLanes < width8 ? number8 : none8;
        for (int v = top; v < bottom; ++v) {
            Sint16* to = map.lastBlock + v * kMaxDirectSquare + left;
            storeLanes(to, greater(loadLanes(to), first));
            storeLanes(to + kLanes, greater(loadLanes(to + kLanes), second));
        }
    };
    // The greatest number wins in any order, so neighbours are laid far
    // apart: a run that reads what the run just before it wrote over part of
    // its width waits for that store to land. A block moves less than six
    // pixels over kRowStride rows and kColStride columns of blocks.
    constexpr int kRowStride = 16;
    constexpr int kColStride = 32;
    for (int n = 0; n < narrowColCount; ++n) {
        for (int start = 0; start < kRowStride; ++start) {
            for (int row = start; row < blocks; row += kRowStride) {
                if (rowWhole[row]) {
                    layOver(row, narrowCols[n]);
                }
            }
        }
    }
    for (int row = 0; row < blocks; ++row) {
        if (rowWhole[row] || cuts.rowCut[row] >= cuts.rowLimit[row]) {
            continue;
        }
        for (int start = 0; start < kColStride; ++start) {
            for (int col = start; col < blocks; col += kColStride) {
                if (cuts.colCut[col] < cuts.colLimit[col]) {
                    layOver(row, col);
                }
            }
        }
    }
}

// The map of a square no cut touches.
void buildMap(RippleMap& map, const Wave& wave, int blocks, int width, int height, int pitch)
{
    const Offsets offsets = offsetsAt(map, wave);
    findLastBlocks(map, offsets, blocks, width, height, pitch, noCuts(blocks));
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
    const Offsets offsets = offsetsAt(map, wave);
    findLastBlocks(map, offsets, blocks, width, work->h, pitch, cuts);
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
