// The toolkit's own fill and blits, for the surfaces where they give the
// very pixels of SDL's calls: a plain 16-bit surface in memory, neither
// locked nor in need of a lock, and an 8-bit picture with a colour key
// drawn onto one (solid text as SDL_ttf makes it). SDL 1.2 fills 16-bit
// surfaces with 4-byte stores, copies with non-temporal stores that push a
// small square out of the cache, blends a 5-6-5 picture at a surface alpha
// with a plain C loop, and looks at a keyed picture's pixels one by one even
// where a whole run of them is the key; a frame makes several of each.
// Every other surface goes to SDL.
#include "blend565.h"
#include "toolkit.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr Uint16 kRed565 = 0xf800;
constexpr Uint16 kGreen565 = 0x07e0;
constexpr Uint16 kBlue565 = 0x001f;
// SDL blends at this alpha by a halving of its own, and at full alpha copies.
constexpr Uint8 kHalfAlpha = 128;
constexpr Uint8 kOpaque = 255;
constexpr int kAlphaTo5Bits = 3;

// In memory, two bytes a pixel, free to touch: SDL draws in such a surface
// as the toolkit does, with no lock, no hardware and no run-length encoding.
bool plainSixteenBits(const SDL_Surface* surface)
{
    const Uint32 special = SDL_HWSURFACE | SDL_ASYNCBLIT | SDL_RLEACCEL;
    return surface->format->BytesPerPixel == 2 && (surface->flags & special) == 0 && surface->offset == 0 && surface->locked == 0 && surface->pixels != nullptr;
}

bool sameLayout(const SDL_PixelFormat* a, const SDL_PixelFormat* b)
{
    return a->BitsPerPixel == b->BitsPerPixel && a->Rmask == b->Rmask && a->Gmask == b->Gmask && a->Bmask == b->Bmask && a->Amask == 0 && b->Amask == 0;
}

// Eight bits a pixel through a palette of 256 colours, with a colour key that
// fits those bits and no surface alpha: SDL copies every pixel that is not
// the key, through the palette, and leaves the rest.
bool plainKeyedEightBits(const SDL_Surface* surface)
{
    const Uint32 special = SDL_HWSURFACE | SDL_ASYNCBLIT | SDL_RLEACCEL | SDL_SRCALPHA;
    const SDL_Palette* palette = surface->format->palette;
    return surface->format->BitsPerPixel == 8 && surface->format->BytesPerPixel == 1 && palette != nullptr && palette->ncolors == 256 && (surface->flags & SDL_SRCCOLORKEY) != 0 && surface->format->colorkey <= 0xff && (surface->flags & special) == 0 && surface->offset == 0 && surface->locked == 0 && surface->pixels != nullptr;
}

bool is565(const SDL_PixelFormat* format) { return format->Rmask == kRed565 && format->Gmask == kGreen565 && format->Bmask == kBlue565; }

Uint16* pixelRow(SDL_Surface* surface, int x, int y)
{
    return reinterpret_cast<Uint16*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch) + x;
}

void fillRow(Uint16* row, int count, Uint16 pixel)
{
    if ((pixel & 0xff) == pixel >> 8) {
        std::memset(row, pixel & 0xff, static_cast<size_t>(count) * 2);
        return;
    }
    // Four pixels a store; what is left, one at a time.
    const Uint64 four = Uint64{pixel} * 0x0001000100010001u;
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        std::memcpy(row + i, &four, sizeof four);
    }
    for (; i < count; ++i) {
        row[i] = pixel;
    }
}

// A palette colour as SDL maps it onto a target without alpha.
Uint16 mapColour(const SDL_Color& colour, const SDL_PixelFormat* format)
{
    return static_cast<Uint16>(((colour.r >> format->Rloss) << format->Rshift) | ((colour.g >> format->Gloss) << format->Gshift) | ((colour.b >> format->Bloss) << format->Bshift));
}

// Eight pixels side by side, and their eight source bytes.
typedef Uint16 Pixels __attribute__((vector_size(16)));
typedef Uint8 Bytes __attribute__((vector_size(8)));
constexpr int kGroup = 8;
constexpr Uint64 kEveryByte = 0x0101010101010101u;

bool allSet(Pixels mask)
{
    Uint64 halves[2];
    std::memcpy(halves, &mask, sizeof halves);
    return (halves[0] & halves[1]) == ~Uint64{0};
}

// One row of a keyed 8-bit picture onto 16-bit pixels. Text is mostly the
// key, in runs, and otherwise mostly one colour, its ink: eight pixels of
// the key are passed over, eight of ink stored at once, and eight of both
// laid by a mask. Any other eight go one by one.
void keyedRow(const Uint8* from, Uint16* to, int count, Uint8 key, const SDL_Color* palette, const SDL_PixelFormat* format)
{
    Uint8 ink = key;
    Uint16 inkPixel = 0;
    Pixels inks = Pixels{};
    // One pixel on its own. The ink is the last colour met, so a run of a
    // new colour is fast again.
    const auto lay = [&](int k) {
        if (from[k] == key) {
            return;
        }
        if (from[k] != ink) {
            ink = from[k];
            inkPixel = mapColour(palette[ink], format);
            inks = Pixels{} + inkPixel;
        }
        to[k] = inkPixel;
    };
    int i = 0;
    for (; i + kGroup <= count; i += kGroup) {
        Uint64 bytes;
        std::memcpy(&bytes, from + i, sizeof bytes);
        if (bytes == key * kEveryByte) {
            continue;
        }
        if (bytes == ink * kEveryByte) {
            std::memcpy(to + i, &inks, sizeof inks);
            continue;
        }
        Bytes narrow;
        std::memcpy(&narrow, &bytes, sizeof narrow);
        const Pixels wide = __builtin_convertvector(narrow, Pixels);
        const Pixels isKey = reinterpret_cast<Pixels>(wide == key);
        const Pixels isInk = reinterpret_cast<Pixels>(wide == ink);
        if (allSet(isKey | isInk)) {
            Pixels under;
            std::memcpy(&under, to + i, sizeof under);
            const Pixels laid = (under & isKey) | (inks & isInk);
            std::memcpy(to + i, &laid, sizeof laid);
            continue;
        }
        for (int k = i; k < i + kGroup; ++k) {
            lay(k);
        }
    }
    for (; i < count; ++i) {
        lay(i);
    }
}

// SDL_FillRect's cut of a rectangle to the clip rectangle, written back into
// it as SDL writes it; false when nothing is left.
bool cutToClip(SDL_Rect& area, const SDL_Rect& clip)
{
    const int left = std::max<int>(area.x, clip.x);
    const int right = std::min<int>(area.x + area.w, clip.x + clip.w);
    const int top = std::max<int>(area.y, clip.y);
    const int bottom = std::min<int>(area.y + area.h, clip.y + clip.h);
    area.x = static_cast<Sint16>(left);
    area.w = static_cast<Uint16>(std::max(0, right - left));
    area.y = static_cast<Sint16>(top);
    area.h = static_cast<Uint16>(std::max(0, bottom - top));
    return area.w != 0 && area.h != 0;
}

} // namespace

void fillDirect(SDL_Surface* dst, SDL_Rect* area, Uint32 pixel)
{
    // A value wider than 16 bits is SDL's to spread: sdl12-compat's wide
    // stores repeat the whole of it, not its low half.
    if (dst == nullptr || !plainSixteenBits(dst) || pixel > 0xffff) {
        SDL_FillRect(dst, area, pixel);
        return;
    }
    // As SDL_FillRect: the area is cut to the clip rectangle, in place.
    SDL_Rect cut = dst->clip_rect;
    if (area != nullptr) {
        if (!cutToClip(*area, dst->clip_rect)) {
            return;
        }
        cut = *area;
    }
    const Uint16 value = static_cast<Uint16>(pixel);
    if (cut.x == 0 && cut.w == dst->w && dst->pitch == dst->w * 2) {
        // Whole rows that follow one another: one run.
        fillRow(pixelRow(dst, 0, cut.y), cut.w * cut.h, value);
        return;
    }
    for (int y = cut.y; y < cut.y + cut.h; ++y) {
        fillRow(pixelRow(dst, cut.x, y), cut.w, value);
    }
}

void blitDirect(int x, int y, SDL_Surface* src, SDL_Surface* dst)
{
    if (src == nullptr || dst == nullptr || src == dst || !plainSixteenBits(dst)) {
        blit(x, y, src, dst);
        return;
    }
    // Keyed text onto a target without alpha, or 16 bits onto the same layout.
    const bool keyed = plainKeyedEightBits(src) && dst->format->Amask == 0;
    const bool sixteen = plainSixteenBits(src) && sameLayout(src->format, dst->format) && (src->flags & SDL_SRCCOLORKEY) == 0;
    if (!keyed && !sixteen) {
        blit(x, y, src, dst);
        return;
    }
    const bool blended = sixteen && (src->flags & SDL_SRCALPHA) != 0;
    const Uint8 alpha = src->format->alpha;
    if (blended && (!is565(dst->format) || alpha == kHalfAlpha || alpha == kOpaque)) {
        blit(x, y, src, dst);
        return;
    }
    // SDL_UpperBlit's cut of the whole source to the target's clip rectangle,
    // from a corner narrowed to 16 bits.
    const SDL_Rect& clip = dst->clip_rect;
    int toX = static_cast<Sint16>(x);
    int toY = static_cast<Sint16>(y);
    int fromX = 0;
    int fromY = 0;
    int w = src->w;
    int h = src->h;
    if (clip.x > toX) {
        w -= clip.x - toX;
        fromX += clip.x - toX;
        toX = clip.x;
    }
    w = std::min(w, clip.x + clip.w - toX);
    if (clip.y > toY) {
        h -= clip.y - toY;
        fromY += clip.y - toY;
        toY = clip.y;
    }
    h = std::min(h, clip.y + clip.h - toY);
    if (w <= 0 || h <= 0) {
        return;
    }
    // SDL refuses to blit a locked surface, but sdl12-compat keeps its locks
    // out of the surface's own count: SDL is asked, with nothing to copy.
    SDL_Rect nothing = {0, 0, 0, 0};
    SDL_Rect at = {0, 0, 0, 0};
    if (SDL_UpperBlit(src, &nothing, dst, &at) != 0) {
        return;
    }
    if (keyed) {
        const Uint8 key = static_cast<Uint8>(src->format->colorkey);
        const Uint8* from = static_cast<const Uint8*>(src->pixels) + fromY * src->pitch + fromX;
        for (int v = 0; v < h; ++v) {
            keyedRow(from + v * src->pitch, pixelRow(dst, toX, toY + v), w, key, src->format->palette->colors, dst->format);
        }
        return;
    }
    if (!blended) {
        for (int v = 0; v < h; ++v) {
            std::memcpy(pixelRow(dst, toX, toY + v), pixelRow(src, fromX, fromY + v), static_cast<size_t>(w) * 2);
        }
        return;
    }
    const Blend565Row blend = blend565Row();
    for (int v = 0; v < h; ++v) {
        blend(pixelRow(src, fromX, fromY + v), pixelRow(dst, toX, toY + v), w, alpha >> kAlphaTo5Bits);
    }
}
