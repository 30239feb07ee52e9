#include "refraction.h"

#include "toolkit.h"

#include <algorithm>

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
    // Which work pixels a later block has already written: word w of row v
    // holds pixels 64 w to 64 w + 63.
    Uint64 written[2][kMaxDirectSquare] = {};

    // How much of a block SDL's cut to the screen leaves, per column and per
    // row of blocks: from cut to limit, counted from the block's corner. The
    // corner keeps only 16 bits, as in the block's SDL_Rect.
    int colCut[kMaxDirectSquare];
    int colLimit[kMaxDirectSquare];
    int rowCut[kMaxDirectSquare];
    int rowLimit[kMaxDirectSquare];
    for (int i = 0; i < blocks; ++i) {
        const int fromX = static_cast<Sint16>(x + i);
        const int fromY = static_cast<Sint16>(y + i);
        colCut[i] = std::max(0, -fromX);
        colLimit[i] = std::min(kBlockSize, screen->w - fromX);
        rowCut[i] = std::max(0, -fromY);
        rowLimit[i] = std::min(kBlockSize, screen->h - fromY);
    }

    lockSurface(screen);
    lockSurface(work);
    for (int row = blocks - 1; row >= 0; --row) {
        const Uint32 r = static_cast<Uint32>(row);
        const Uint32 lastCol = static_cast<Uint32>(blocks - 1);
        // The two table positions of the row's last block, then stepped back
        // one column at a time: no division per block.
        Uint32 sineAt = (phase + kDyRowStep * r + kDyColStep * lastCol) % halfSize;
        Uint32 cosineAt = (phase + kDxRowStep * r + kDxColStep * lastCol) % halfSize;
        const int fromY = static_cast<Sint16>(y + row);
        for (int col = blocks - 1; col >= 0; --col) {
            const Sint32 dy = waveTable[sineAt] / kOffsetDivisor;
            const Sint32 dx = waveTable[halfSize + cosineAt] / kOffsetDivisor;
            sineAt = sineAt >= kDyColStep ? sineAt - kDyColStep : sineAt + halfSize - kDyColStep;
            cosineAt = cosineAt >= kDxColStep ? cosineAt - kDxColStep : cosineAt + halfSize - kDxColStep;
            const int toX = col + dx;
            const int toY = row + dy;
            const int left = std::max(toX + colCut[col], static_cast<int>(clip.x));
            const int right = std::min(toX + colLimit[col], clipRight);
            const int top = std::max(toY + rowCut[row], static_cast<int>(clip.y));
            const int bottom = std::min(toY + rowLimit[row], clipBottom);
            if (left >= right || top >= bottom) {
                continue;
            }
            // Every cut SDL makes moves source and destination together, so a
            // work pixel u of this block always reads screen pixel u + shiftX.
            const int shiftX = static_cast<Sint16>(x + col) - toX;
            const int shiftY = fromY - toY;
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
                    const Uint16* from = pixelRow(screen, v + shiftY);
                    Uint16* to = pixelRow(work, v);
                    forEachPixel(fresh, w * kWordBits, [&](int u) { to[u] = from[u + shiftX]; });
                }
            }
        }
    }
    // What no block reached keeps the fill, which covers only the clip rectangle.
    for (int v = clip.y; v < clipBottom; ++v) {
        Uint16* to = pixelRow(work, v);
        for (int w = 0; w < 2; ++w) {
            const Uint64 inside = wordBits(clip.x - w * kWordBits, clipRight - w * kWordBits);
            forEachPixel(inside & ~written[w][v], w * kWordBits, [&](int u) { to[u] = black; });
        }
    }
    unlockSurface(work);
    unlockSurface(screen);
}
