#include "refraction.h"

#include "toolkit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kWordBits = 64;

// Bits from to to - 1 of one word, both ends first clamped to the word.
Uint64 wordBits(int from, int to)
{
    from = std::clamp(from, 0, kWordBits);
    to = std::clamp(to, 0, kWordBits);
    if (from >= to) {
        return 0;
    }
    const Uint64 belowTo = to == kWordBits ? ~Uint64{0} : (Uint64{1} << to) - 1;
    return belowTo & ~((Uint64{1} << from) - 1);
}

// Calls visit(u) for every pixel u whose bit is set, base being the word's first pixel.
template <typename Visit>
void forEachPixel(Uint64 bits, int base, Visit visit)
{
    while (bits != 0) {
        visit(base + __builtin_ctzll(bits));
        bits &= bits - 1;
    }
}

Uint16* pixelRow(SDL_Surface* surface, int y)
{
    return reinterpret_cast<Uint16*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
}

bool sameLayout(const SDL_PixelFormat* a, const SDL_PixelFormat* b)
{
    return a->BytesPerPixel == 2 && b->BytesPerPixel == 2 && a->BitsPerPixel == b->BitsPerPixel && a->Rmask == b->Rmask && a->Gmask == b->Gmask && a->Bmask == b->Bmask && a->Amask == b->Amask;
}

// Which work pixels a later block has already written: word w of row v
// holds pixels 64 w to 64 w + 63.
using Coverage = Uint64[2][kMaxDirectSquare];

// How much of each block SDL's cut to the screen leaves, per column and per
// row of blocks: from cut to limit, counted from the block's corner; and the
// work pixels any block may write.
struct Cuts {
    int colCut[kMaxDirectSquare];
    int colLimit[kMaxDirectSquare];
    int rowCut[kMaxDirectSquare];
    int rowLimit[kMaxDirectSquare];
    SDL_Rect clip;
};

// The cuts of a square at (x, y): its corner keeps only 16 bits, as in the block's SDL_Rect.
void cutToScreen(Cuts& cuts, const SDL_Surface* screen, Sint16 x, Sint16 y, int blocks)
{
    for (int i = 0; i < blocks; ++i) {
        const int fromX = static_cast<Sint16>(x + i);
        const int fromY = static_cast<Sint16>(y + i);
        cuts.colCut[i] = std::max(0, -fromX);
        cuts.colLimit[i] = std::min(kBlockSize, screen->w - fromX);
        cuts.rowCut[i] = std::max(0, -fromY);
        cuts.rowLimit[i] = std::min(kBlockSize, screen->h - fromY);
    }
}

struct Wave {
    const Sint32* table;
    Uint32 halfSize;
    Uint32 phase;
};

// Walks the blocks of rows firstRow to lastRow and columns firstCol to
// lastCol from the last to the first, and calls visit(u, v, dx, dy) once for
// every work pixel not yet in written that a block reaches, with that
// block's displacement; the pixel then goes into written. Every cut SDL
// makes moves source and destination together, so the pixel reads the
// screen at (u - dx, v - dy) from the square's corner.
template <typename Visit>
void walkBlocks(const Wave& wave, const Cuts& cuts, int firstRow, int lastRow, int firstCol, int lastCol,
                Coverage& written, Visit visit)
{
    const int clipRight = cuts.clip.x + cuts.clip.w;
    const int clipBottom = cuts.clip.y + cuts.clip.h;
    const Uint32 halfSize = wave.halfSize;
    for (int row = lastRow; row >= firstRow; --row) {
        const Uint32 r = static_cast<Uint32>(row);
        const Uint32 c = static_cast<Uint32>(lastCol);
        // The two table positions of the row's last block, then stepped back
        // one column at a time: no division per block.
        Uint32 sineAt = (wave.phase + kDyRowStep * r + kDyColStep * c) % halfSize;
        Uint32 cosineAt = (wave.phase + kDxRowStep * r + kDxColStep * c) % halfSize;
        for (int col = lastCol; col >= firstCol; --col) {
            const Sint32 dy = wave.table[sineAt] / kOffsetDivisor;
            const Sint32 dx = wave.table[halfSize + cosineAt] / kOffsetDivisor;
            sineAt = sineAt >= kDyColStep ? sineAt - kDyColStep : sineAt + halfSize - kDyColStep;
            cosineAt = cosineAt >= kDxColStep ? cosineAt - kDxColStep : cosineAt + halfSize - kDxColStep;
            const int toX = col + dx;
            const int toY = row + dy;
            const int left = std::max(toX + cuts.colCut[col], static_cast<int>(cuts.clip.x));
            const int right = std::min(toX + cuts.colLimit[col], clipRight);
            const int top = std::max(toY + cuts.rowCut[row], static_cast<int>(cuts.clip.y));
            const int bottom = std::min(toY + cuts.rowLimit[row], clipBottom);
            if (left >= right || top >= bottom) {
                continue;
            }
            const int firstWord = left / kWordBits;
            const int lastWord = (right - 1) / kWordBits;
            for (int w = firstWord; w <= lastWord; ++w) {
                const Uint64 span = wordBits(left - w * kWordBits, right - w * kWordBits);
                Uint64* done = written[w];
                for (int v = top; v < bottom; ++v) {
                    const Uint64 fresh = span & ~done[v];
                    if (fresh == 0) {
                        continue;
                    }
                    done[v] |= fresh;
                    forEachPixel(fresh, w * kWordBits, [&](int u) { visit(u, v, dx, dy); });
                }
            }
        }
    }
}

// The map of a square no cut touches: every block whole, the whole work
// surface open. The blocks are painted in their own order, each one's number
// over those before it, on a canvas wide enough for any block whole: ten
// plain stores a row, no test of what lies under them. What the work surface
// sees of the canvas is then the last block of each pixel.
void paintMap(RippleMap& map, const Wave& wave, int blocks, int width, int height, int pitch)
{
    constexpr int kSide = RippleMap::kCanvasSide;
    constexpr int kPad = RippleMap::kCanvasPad;
    std::fill(std::begin(map.canvas), std::end(map.canvas), RippleMap::kNoBlock);
    const Uint32 halfSize = wave.halfSize;
    for (int row = 0; row < blocks; ++row) {
        const Uint32 r = static_cast<Uint32>(row);
        Uint32 sineAt = (wave.phase + kDyRowStep * r) % halfSize;
        Uint32 cosineAt = (wave.phase + kDxRowStep * r) % halfSize;
        for (int col = 0; col < blocks; ++col) {
            const Sint32 dy = wave.table[sineAt] / kOffsetDivisor;
            const Sint32 dx = wave.table[halfSize + cosineAt] / kOffsetDivisor;
            sineAt = sineAt + kDyColStep < halfSize ? sineAt + kDyColStep : sineAt + kDyColStep - halfSize;
            cosineAt = cosineAt + kDxColStep < halfSize ? cosineAt + kDxColStep : cosineAt + kDxColStep - halfSize;
            const Uint16 number = static_cast<Uint16>(row * blocks + col);
            map.blockDx[number] = static_cast<Sint8>(dx);
            map.blockDy[number] = static_cast<Sint8>(dy);
            // A block row is ten numbers: two 8-byte stores and one of 4,
            // written out, since a loop of ten 2-byte stores is only made
            // wide at the highest optimisation.
            const Uint64 four = Uint64{number} * 0x0001000100010001u;
            const Uint32 two = static_cast<Uint32>(four);
            Uint8* to = reinterpret_cast<Uint8*>(map.canvas + (row + dy + kPad) * kSide + (col + dx + kPad));
            for (int k = 0; k < kBlockSize; ++k, to += kSide * sizeof(Uint16)) {
                std::memcpy(to, &four, sizeof four);
                std::memcpy(to + sizeof four, &four, sizeof four);
                std::memcpy(to + 2 * sizeof four, &two, sizeof two);
            }
        }
    }
    static_assert(kBlockSize == 10, "a block row is stored as 4 + 4 + 2 numbers");
    int readLeft = width + kMaxDirectSquare, readRight = -kMaxDirectSquare;
    int readTop = height + kMaxDirectSquare, readBottom = -kMaxDirectSquare;
    for (int v = 0; v < height; ++v) {
        const Uint16* last = map.canvas + (v + kPad) * kSide + kPad;
        for (int u = 0; u < width; ++u) {
            const int i = v * width + u;
            if (last[u] == RippleMap::kNoBlock) {
                map.source[i] = RippleMap::kUncovered;
                continue;
            }
            const Sint32 dx = map.blockDx[last[u]];
            const Sint32 dy = map.blockDy[last[u]];
            map.dx[i] = static_cast<Sint8>(dx);
            map.dy[i] = static_cast<Sint8>(dy);
            map.source[i] = (v - dy) * pitch + (u - dx);
            readLeft = std::min(readLeft, u - dx);
            readRight = std::max(readRight, u - dx);
            readTop = std::min(readTop, v - dy);
            readBottom = std::max(readBottom, v - dy);
        }
    }
    map.readLeft = readLeft;
    map.readRight = readRight;
    map.readTop = readTop;
    map.readBottom = readBottom;
}

// The bounds of what the covered pixels read, from a map just walked.
void findReadBounds(RippleMap& map, int width, int height)
{
    map.readLeft = width + kMaxDirectSquare;
    map.readTop = height + kMaxDirectSquare;
    map.readRight = -kMaxDirectSquare;
    map.readBottom = -kMaxDirectSquare;
    for (int v = 0; v < height; ++v) {
        for (int u = 0; u < width; ++u) {
            const int i = v * width + u;
            if (map.source[i] == RippleMap::kUncovered) {
                continue;
            }
            map.readLeft = std::min(map.readLeft, u - map.dx[i]);
            map.readRight = std::max(map.readRight, u - map.dx[i]);
            map.readTop = std::min(map.readTop, v - map.dy[i]);
            map.readBottom = std::max(map.readBottom, v - map.dy[i]);
        }
    }
}

// The same by walking the blocks last to first, for tables whose offsets
// would reach past the painting canvas.
void walkMap(RippleMap& map, const Wave& wave, int blocks, int width, int height, int pitch)
{
    Cuts cuts;
    for (int i = 0; i < blocks; ++i) {
        cuts.colCut[i] = 0;
        cuts.rowCut[i] = 0;
        cuts.colLimit[i] = kBlockSize;
        cuts.rowLimit[i] = kBlockSize;
    }
    cuts.clip = {0, 0, static_cast<Uint16>(width), static_cast<Uint16>(height)};
    std::fill(map.source, map.source + width * height, RippleMap::kUncovered);
    Coverage written = {};
    walkBlocks(wave, cuts, 0, blocks - 1, 0, blocks - 1, written, [&](int u, int v, Sint32 dx, Sint32 dy) {
        const int i = v * width + u;
        map.dx[i] = static_cast<Sint8>(dx);
        map.dy[i] = static_cast<Sint8>(dy);
        map.source[i] = (v - dy) * pitch + (u - dx);
    });
    findReadBounds(map, width, height);
}

void buildMap(RippleMap& map, const Wave& wave, int blocks, int width, int height, int pitch)
{
    if (!map.built) {
        const Sint32* const end = wave.table + 2 * wave.halfSize;
        const Sint32 largest = *std::max_element(wave.table, end, [](Sint32 a, Sint32 b) { return std::abs(a) < std::abs(b); });
        map.reach = std::abs(largest) / kOffsetDivisor;
    }
    if (map.reach <= RippleMap::kCanvasPad) {
        paintMap(map, wave, blocks, width, height, pitch);
    } else {
        walkMap(map, wave, blocks, width, height, pitch);
    }
    map.built = true;
    map.phase = wave.phase;
    map.blocks = blocks;
    map.pitch = pitch;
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
    if (!map.built || map.phase != phase || map.blocks != blocks || map.pitch != pitch || map.width != width || map.height != work->h) {
        buildMap(map, wave, blocks, width, work->h, pitch);
        map.width = width;
        map.height = work->h;
    }
    const bool wholeWork = clip.x == 0 && clip.y == 0 && clipRight == width && clipBottom == work->h;
    // A cut only takes away pixels that a block would read off the screen.
    // Where every pixel a last block gives the square lies on it, the cuts
    // take only what later blocks cover anyway: the square is as if uncut.
    // (A corner so far right that a block's x wraps at 16 bits reads past
    // any screen, so it never counts as uncut.)
    const bool uncut = x + map.readLeft >= 0 && y + map.readTop >= 0 && x + map.readRight < screen->w && y + map.readBottom < screen->h;

    lockSurface(screen);
    lockSurface(work);
    if (wholeWork && uncut) {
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

    // A cut only takes away the pixels of a block that would read off the
    // screen or land outside the clip rectangle. So a pixel whose last block
    // reads it from the screen keeps that block; the others need an earlier
    // block, found by walking those that can reach them.
    Coverage written = {};
    int hardLeft = width, hardRight = -1, hardTop = work->h, hardBottom = -1;
    const int reach = map.reach;
    for (int v = clip.y; v < clipBottom; ++v) {
        Uint16* to = pixelRow(work, v);
        const int screenY = y + v;
        for (int u = clip.x; u < clipRight; ++u) {
            const int i = v * width + u;
            const int screenX = x + u;
            const bool reached = map.source[i] != RippleMap::kUncovered;
            const int fromX = screenX - map.dx[i];
            const int fromY = screenY - map.dy[i];
            if (reached && fromX >= 0 && fromX < screen->w && fromY >= 0 && fromY < screen->h) {
                to[u] = pixelRow(screen, fromY)[fromX];
            } else if (reached && screenX + reach >= 0 && screenX - reach < screen->w && screenY + reach >= 0 && screenY - reach < screen->h) {
                hardLeft = std::min(hardLeft, u);
                hardRight = std::max(hardRight, u);
                hardTop = std::min(hardTop, v);
                hardBottom = std::max(hardBottom, v);
                continue;
            } else {
                to[u] = black;
            }
            written[u / kWordBits][v] |= Uint64{1} << (u % kWordBits);
        }
    }
    if (hardRight >= 0) {
        Cuts cuts;
        cutToScreen(cuts, screen, x, y, blocks);
        cuts.clip = clip;
        const int firstRow = std::max(0, hardTop - reach - (kBlockSize - 1));
        const int lastRow = std::min(blocks - 1, hardBottom + reach);
        const int firstCol = std::max(0, hardLeft - reach - (kBlockSize - 1));
        const int lastCol = std::min(blocks - 1, hardRight + reach);
        walkBlocks(wave, cuts, firstRow, lastRow, firstCol, lastCol, written, [&](int u, int v, Sint32 dx, Sint32 dy) {
            pixelRow(work, v)[u] = pixelRow(screen, y + v - dy)[x + u - dx];
        });
        // What no block reached keeps the fill, which covers only the clip rectangle.
        for (int v = hardTop; v <= hardBottom; ++v) {
            Uint16* to = pixelRow(work, v);
            for (int w = 0; w < 2; ++w) {
                const Uint64 inside = wordBits(clip.x - w * kWordBits, clipRight - w * kWordBits);
                forEachPixel(inside & ~written[w][v], w * kWordBits, [&](int u) { to[u] = black; });
            }
        }
    }
    unlockSurface(work);
    unlockSurface(screen);
}
