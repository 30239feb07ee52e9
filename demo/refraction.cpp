#include "refraction.h"

#include "toolkit.h"

#include <algorithm>

namespace {

constexpr int kWordBits = 64;

// The pixels of one work row: bit u of the pair stands for pixel u.
struct RowBits {
    Uint64 low = 0;  // pixels 0 to 63
    Uint64 high = 0; // pixels 64 to 127
};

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

RowBits spanBits(int from, int to) { return {wordBits(from, to), wordBits(from - kWordBits, to - kWordBits)}; }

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

} // namespace

bool canRebuildDirectly(const SDL_Surface* screen, const SDL_Surface* work)
{
    // With a key or surface alpha SDL blends or skips instead of copying.
    const bool plainSource = (screen->flags & (SDL_SRCCOLORKEY | SDL_SRCALPHA)) == 0;
    const bool fits = work->w <= kMaxDirectSquare && work->h <= kMaxDirectSquare;
    return sameLayout(screen->format, work->format) && plainSource && screen->locked == 0 && work->locked == 0 && fits;
}

void rebuildSquare(SDL_Surface* screen, SDL_Surface* work, Sint16 x, Sint16 y, int blocks, Uint32 phase,
                   const Sint32* waveTable, Uint32 halfSize, Uint16 black)
{
    const SDL_Rect clip = work->clip_rect;
    const int clipRight = clip.x + clip.w;
    const int clipBottom = clip.y + clip.h;
    // Which work pixels a later block has already written.
    RowBits written[kMaxDirectSquare] = {};

    lockSurface(screen);
    lockSurface(work);
    for (int row = blocks - 1; row >= 0; --row) {
        for (int col = blocks - 1; col >= 0; --col) {
            const Uint32 r = static_cast<Uint32>(row);
            const Uint32 c = static_cast<Uint32>(col);
            const Sint32 dy = waveTable[(phase + kDyRowStep * r + kDyColStep * c) % halfSize] / kOffsetDivisor;
            const Sint32 dx = waveTable[halfSize + (phase + kDxRowStep * r + kDxColStep * c) % halfSize] / kOffsetDivisor;
            // The block's corner on the screen keeps only 16 bits, as in its SDL_Rect.
            const int fromX = static_cast<Sint16>(x + col);
            const int fromY = static_cast<Sint16>(y + row);
            const int toX = col + dx;
            const int toY = row + dy;
            // Every cut SDL makes moves source and destination together, so a
            // work pixel u of this block always reads screen pixel u + shiftX.
            const int shiftX = fromX - toX;
            const int shiftY = fromY - toY;
            const int left = std::max({toX, -shiftX, static_cast<int>(clip.x)});
            const int right = std::min({toX + kBlockSize, screen->w - shiftX, clipRight});
            const int top = std::max({toY, -shiftY, static_cast<int>(clip.y)});
            const int bottom = std::min({toY + kBlockSize, screen->h - shiftY, clipBottom});
            if (left >= right || top >= bottom) {
                continue;
            }
            const RowBits span = spanBits(left, right);
            for (int v = top; v < bottom; ++v) {
                RowBits& done = written[v];
                const Uint64 freshLow = span.low & ~done.low;
                const Uint64 freshHigh = span.high & ~done.high;
                if ((freshLow | freshHigh) == 0) {
                    continue;
                }
                done.low |= freshLow;
                done.high |= freshHigh;
                const Uint16* from = pixelRow(screen, v + shiftY);
                Uint16* to = pixelRow(work, v);
                const auto copy = [&](int u) { to[u] = from[u + shiftX]; };
                forEachPixel(freshLow, 0, copy);
                forEachPixel(freshHigh, kWordBits, copy);
            }
        }
    }
    // What no block reached keeps the fill, which covers only the clip rectangle.
    const RowBits inside = spanBits(clip.x, clipRight);
    for (int v = clip.y; v < clipBottom; ++v) {
        Uint16* to = pixelRow(work, v);
        const auto clear = [&](int u) { to[u] = black; };
        forEachPixel(inside.low & ~written[v].low, 0, clear);
        forEachPixel(inside.high & ~written[v].high, kWordBits, clear);
    }
    unlockSurface(work);
    unlockSurface(screen);
}
