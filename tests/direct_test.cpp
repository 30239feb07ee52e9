// The toolkit's own fill and blits against SDL's: the blend rows on every
// pair of 16-bit pixels, and fillDirect and blitDirect pixel for pixel
// beside SDL_FillRect and SDL_UpperBlit on the same surfaces, where they
// take their own way and where they hand the work to SDL.
#include "blend565.h"
#include "sdl_library.h"
#include "toolkit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr unsigned kPaneAlpha = 175;

// --- The blend rows -------------------------------------------------------------

// SDL's 5-6-5 surface-alpha blend written again here, four pixels at a time
// in 32-bit lanes of the compiler's own vectors: green moved up beside red
// and blue, the difference of the spread words times the 5-bit alpha, a
// 32nd of it added back.
typedef Uint32 Lanes __attribute__((vector_size(16)));
typedef Uint16 Pixels __attribute__((vector_size(8)));
constexpr int kLanes = 4;

Lanes sdlBlend(Lanes s, Lanes d, Uint32 alpha5)
{
    const Uint32 spread = 0x07e0f81f;
    s = (s | s << 16) & spread;
    d = (d | d << 16) & spread;
    d += (s - d) * alpha5 >> 5;
    d &= spread;
    return (d | d >> 16) & 0xffff;
}

Uint16 sdlBlend(Uint16 s, Uint16 d, Uint32 alpha5) { return static_cast<Uint16>(sdlBlend(Lanes{} + Uint32{s}, Lanes{} + Uint32{d}, alpha5)[0]); }

struct Row {
    const char* name;
    Blend565Row blend;
};

// The plain row is SDL's own formula; the vector rows are what must be shown equal to it.
std::vector<Row> vectorRows()
{
    std::vector<Row> rows;
#if defined(GLASS_HAVE_SSE2_ROW)
    if (__builtin_cpu_supports("sse2")) {
        rows.push_back({"SSE2", blend565RowSse2});
    }
#endif
    return rows;
}

std::vector<Row> everyRow()
{
    std::vector<Row> rows = vectorRows();
    rows.push_back({"plain", blend565RowPlain});
    return rows;
}

// Every target pixel under one picture pixel, in one row of 65536: the
// first pair whose blend differs from SDL's, or an empty string.
std::string firstDifference(const Row& row, Uint16 picture, Uint32 alpha5, std::vector<Uint16>& src, std::vector<Uint16>& dst)
{
    constexpr int kAll = 65536;
    std::fill(src.begin(), src.end(), picture);
    for (int d = 0; d < kAll; ++d) {
        dst[d] = static_cast<Uint16>(d);
    }
    row.blend(src.data(), dst.data(), kAll, alpha5);
    const Lanes first = {0, 1, 2, 3};
    const Lanes s = Lanes{} + Uint32{picture};
    Lanes wrong = {};
    for (int d = 0; d < kAll; d += kLanes) {
        Pixels got;
        std::memcpy(&got, &dst[d], sizeof got);
        wrong |= sdlBlend(s, first + static_cast<Uint32>(d), alpha5) ^ __builtin_convertvector(got, Lanes);
    }
    if ((wrong[0] | wrong[1] | wrong[2] | wrong[3]) == 0) {
        return "";
    }
    for (int d = 0; d < kAll; ++d) {
        const Uint16 want = sdlBlend(picture, static_cast<Uint16>(d), alpha5);
        if (dst[d] != want) {
            char text[160];
            std::snprintf(text, sizeof text, "%s row, alpha %u/32: picture 0x%04x over 0x%04x: expected 0x%04x, got 0x%04x", row.name, alpha5, picture, d, want, dst[d]);
            return text;
        }
    }
    return "";
}

TEST(BlendRows, EveryPairOfPixelsBlendsAsSdlDoesAtThePanesAlpha)
{
    std::vector<Uint16> src(65536), dst(65536);
    for (const Row& row : vectorRows()) {
        for (Uint32 picture = 0; picture < 65536; ++picture) {
            const std::string wrong = firstDifference(row, static_cast<Uint16>(picture), kPaneAlpha >> 3, src, dst);
            ASSERT_EQ("", wrong);
        }
    }
}

TEST(BlendRows, EveryAlphaBlendsAsSdlDoesUnderPicturesOfEveryChannelsExtremes)
{
    // Each channel at 0, 1, its middle and its top, and neighbours of them:
    // the values where a borrow or a rounding would show.
    std::vector<Uint16> pictures;
    for (int r : {0, 1, 15, 16, 30, 31}) {
        for (int g : {0, 1, 31, 32, 62, 63}) {
            for (int b : {0, 1, 15, 16, 30, 31}) {
                pictures.push_back(static_cast<Uint16>(r << 11 | g << 5 | b));
            }
        }
    }
    std::vector<Uint16> src(65536), dst(65536);
    for (const Row& row : everyRow()) {
        for (unsigned alpha5 = 0; alpha5 < 32; ++alpha5) {
            for (Uint16 picture : pictures) {
                ASSERT_EQ("", firstDifference(row, picture, alpha5, src, dst));
            }
        }
    }
}

TEST(BlendRows, RowsOfEveryLengthAndOffsetBlendEachPixelAndNothingBeyond)
{
    // Lengths around the eight-pixel step, starting off any alignment; the
    // pixels around the row must stay as they were.
    std::mt19937 random(26);
    for (const Row& row : everyRow()) {
        for (int offset = 0; offset < 8; ++offset) {
            for (int count = 0; count <= 33; ++count) {
                std::vector<Uint16> src(48), dst(48), want(48);
                for (int i = 0; i < 48; ++i) {
                    src[i] = static_cast<Uint16>(random());
                    dst[i] = want[i] = static_cast<Uint16>(random());
                }
                for (int i = offset; i < offset + count; ++i) {
                    want[i] = sdlBlend(src[i], want[i], kPaneAlpha >> 3);
                }
                row.blend(src.data() + offset, dst.data() + offset, count, kPaneAlpha >> 3);
                ASSERT_EQ(want, dst) << row.name << " row, " << count << " pixels from " << offset;
            }
        }
    }
}

// --- fillDirect and blitDirect beside SDL -------------------------------------------

class DirectTest : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError(); }
    static void TearDownTestSuite() { SDL_Quit(); }
};

// Odd sizes, so no row is a whole number of vectors.
constexpr int kW = 53;
constexpr int kH = 37;

struct Layout {
    const char* name;
    int bits;
    Uint32 r, g, b;
};
constexpr Layout k565 = {"5-6-5", 16, 0xf800, 0x07e0, 0x001f};
constexpr Layout k555 = {"5-5-5", 15, 0x7c00, 0x03e0, 0x001f};
constexpr Layout k32 = {"32-bit", 32, 0xff0000, 0x00ff00, 0x0000ff};

SDL_Surface* noisy(const Layout& layout, int w, int h, Uint32 seed)
{
    SDL_Surface* surface = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, layout.bits, layout.r, layout.g, layout.b, 0);
    std::mt19937 random(seed);
    Uint8* bytes = static_cast<Uint8*>(surface->pixels);
    for (int i = 0; i < surface->pitch * h; ++i) {
        bytes[i] = static_cast<Uint8>(random());
    }
    return surface;
}

SDL_Surface* copyOf(SDL_Surface* surface)
{
    SDL_Surface* copy = SDL_CreateRGBSurface(SDL_SWSURFACE, surface->w, surface->h, surface->format->BitsPerPixel, surface->format->Rmask,
                                             surface->format->Gmask, surface->format->Bmask, 0);
    std::memcpy(copy->pixels, surface->pixels, static_cast<size_t>(surface->pitch) * surface->h);
    return copy;
}

// The first pixel where two surfaces of one size and layout differ, or "".
std::string firstDifference(SDL_Surface* want, SDL_Surface* got)
{
    const int bytes = want->format->BytesPerPixel;
    for (int y = 0; y < want->h; ++y) {
        const Uint8* a = static_cast<const Uint8*>(want->pixels) + y * want->pitch;
        const Uint8* b = static_cast<const Uint8*>(got->pixels) + y * got->pitch;
        for (int x = 0; x < want->w; ++x) {
            if (std::memcmp(a + x * bytes, b + x * bytes, bytes) != 0) {
                Uint32 wantPixel = 0, gotPixel = 0;
                std::memcpy(&wantPixel, a + x * bytes, bytes);
                std::memcpy(&gotPixel, b + x * bytes, bytes);
                char text[120];
                std::snprintf(text, sizeof text, "pixel (%d, %d): expected 0x%x (SDL), got 0x%x", x, y, wantPixel, gotPixel);
                return text;
            }
        }
    }
    return "";
}

struct Place {
    int x, y;
};
// Inside; past each edge by a little and by all; the 16-bit wrap of the corner.
constexpr Place kPlaces[] = {{5, 4}, {0, 0}, {-1, 3}, {-20, -30}, {kW - 10, kH - 3}, {kW - 1, 2}, {kW, 0}, {-kW, 0}, {3, -kH}, {65536 + 6, 2}, {40000, 1}, {-65536 + 2, 65536 + 1}};
constexpr SDL_Rect kClips[] = {{0, 0, kW, kH}, {7, 5, 20, 11}, {0, 0, 0, 0}, {40, 30, 30, 30}};

// Blits picture at every place and clip onto noise of the layout, by SDL
// and by blitDirect, and expects the same pixels.
void expectSdlsPixelsEverywhere(SDL_Surface* picture, const Layout& target, const std::string& name, Uint32& seed)
{
    for (const Place& place : kPlaces) {
        for (const SDL_Rect& clip : kClips) {
            SDL_Surface* bySdl = noisy(target, kW, kH, ++seed);
            SDL_Surface* byToolkit = copyOf(bySdl);
            SDL_Rect cut = clip;
            SDL_SetClipRect(bySdl, &cut);
            SDL_SetClipRect(byToolkit, &cut);
            SDL_Rect where = {static_cast<Sint16>(place.x), static_cast<Sint16>(place.y), 0, 0};
            SDL_UpperBlit(picture, nullptr, bySdl, &where);
            blitDirect(place.x, place.y, picture, byToolkit);
            EXPECT_EQ("", firstDifference(bySdl, byToolkit))
                << name << " onto " << target.name << " at (" << place.x << ", " << place.y << "), clip " << clip.x << "," << clip.y << " " << clip.w << "x" << clip.h << " on " << sdlLibraryName();
            SDL_FreeSurface(byToolkit);
            SDL_FreeSurface(bySdl);
        }
    }
}

TEST_F(DirectTest, BlitsGiveSdlsPixelsAtEveryPlaceLayoutAlphaAndClip)
{
    struct Source {
        const char* name;
        const Layout* layout;
        bool alpha;
        int alphaValue;
        bool key;
    };
    // The panes' own pictures first; then alphas SDL treats apart (128
    // halves, 255 copies) and layouts and keys the toolkit leaves to SDL.
    const Source sources[] = {
        {"5-6-5 at alpha 175", &k565, true, 175, false},
        {"5-6-5 copied", &k565, false, 0, false},
        {"5-6-5 at alpha 0", &k565, true, 0, false},
        {"5-6-5 at alpha 7", &k565, true, 7, false},
        {"5-6-5 at alpha 8", &k565, true, 8, false},
        {"5-6-5 at alpha 127", &k565, true, 127, false},
        {"5-6-5 at alpha 128", &k565, true, 128, false},
        {"5-6-5 at alpha 129", &k565, true, 129, false},
        {"5-6-5 at alpha 254", &k565, true, 254, false},
        {"5-6-5 at alpha 255", &k565, true, 255, false},
        {"5-6-5 with a key", &k565, false, 0, true},
        {"5-6-5 with a key at alpha 175", &k565, true, 175, true},
        {"5-5-5 at alpha 175", &k555, true, 175, false},
        {"5-5-5 copied", &k555, false, 0, false},
        {"32-bit at alpha 175", &k32, true, 175, false},
        {"32-bit copied", &k32, false, 0, false},
    };
    Uint32 seed = 1;
    for (const Source& source : sources) {
        SDL_Surface* picture = noisy(*source.layout, 29, 17, ++seed);
        if (source.alpha) {
            SDL_SetAlpha(picture, SDL_SRCALPHA | SDL_RLEACCEL, static_cast<Uint8>(source.alphaValue));
        }
        if (source.key) {
            SDL_SetColorKey(picture, SDL_SRCCOLORKEY, *static_cast<Uint16*>(picture->pixels));
        }
        expectSdlsPixelsEverywhere(picture, *source.layout, source.name, seed);
        SDL_FreeSurface(picture);
    }
}

// An 8-bit picture with a key, as SDL_ttf draws solid text: rows of the
// key, of one ink, of both mixed, of other colours among them, and noise,
// so every way through a row is taken, at widths that leave a tail.
SDL_Surface* keyedText(int w, int h, Uint8 key, Uint8 ink, Uint32 seed)
{
    SDL_Surface* surface = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 8, 0, 0, 0, 0);
    std::mt19937 random(seed);
    SDL_Color colours[256];
    for (SDL_Color& colour : colours) {
        colour = {static_cast<Uint8>(random()), static_cast<Uint8>(random()), static_cast<Uint8>(random()), 0};
    }
    SDL_SetColors(surface, colours, 0, 256);
    for (int y = 0; y < h; ++y) {
        Uint8* row = static_cast<Uint8*>(surface->pixels) + y * surface->pitch;
        for (int x = 0; x < w; ++x) {
            const Uint32 dice = random() % 16;
            switch (y % 5) {
            case 0:
                row[x] = key;
                break;
            case 1:
                row[x] = x < w / 2 ? ink : key;
                break;
            case 2:
                row[x] = dice < 8 ? key : ink;
                break;
            case 3:
                row[x] = dice < 14 ? (dice < 7 ? key : ink) : static_cast<Uint8>(random());
                break;
            default:
                row[x] = static_cast<Uint8>(random());
                break;
            }
        }
    }
    SDL_SetColorKey(surface, SDL_SRCCOLORKEY, key);
    return surface;
}

TEST_F(DirectTest, KeyedEightBitPicturesBlitAsSdlBlitsThem)
{
    struct Case {
        const char* name;
        int w, h;
        Uint8 key, ink;
        Uint32 extraFlags;
    };
    // Text's own key and ink first; then other keys, a width of whole
    // groups, and the flags that leave the picture to SDL.
    const Case cases[] = {
        {"key 0, ink 1", 29, 17, 0, 1, 0},
        {"key 255, ink 0", 31, 15, 255, 0, 0},
        {"key 7, ink 200", 48, 10, 7, 200, 0},
        {"narrower than a group", 5, 10, 0, 1, 0},
        {"run-length encoded", 29, 17, 0, 1, SDL_RLEACCEL},
        {"at a surface alpha", 29, 17, 0, 1, SDL_SRCALPHA},
    };
    Uint32 seed = 100;
    for (const Case& c : cases) {
        SDL_Surface* picture = keyedText(c.w, c.h, c.key, c.ink, ++seed);
        if (c.extraFlags == SDL_RLEACCEL) {
            SDL_SetColorKey(picture, SDL_SRCCOLORKEY | SDL_RLEACCEL, c.key);
        }
        if (c.extraFlags == SDL_SRCALPHA) {
            SDL_SetAlpha(picture, SDL_SRCALPHA, 175);
        }
        for (const Layout* target : {&k565, &k555, &k32}) {
            expectSdlsPixelsEverywhere(picture, *target, c.name, seed);
        }
        SDL_FreeSurface(picture);
    }
}

TEST_F(DirectTest, ALockedSurfaceBlitsAndFillsAsSdlDoes)
{
    // SDL refuses to blit a locked surface (sdl12-compat too, though its
    // surfaces do not count their locks) and fills one all the same.
    for (const bool text : {false, true}) {
        for (const bool lockTheSource : {true, false}) {
            SDL_Surface* picture = text ? keyedText(19, 9, 0, 1, 3) : noisy(k565, 9, 9, 3);
            if (!text) {
                SDL_SetAlpha(picture, SDL_SRCALPHA, 175);
            }
            SDL_Surface* bySdl = noisy(k565, kW, kH, 4);
            SDL_Surface* byToolkit = copyOf(bySdl);
            SDL_Surface* const lockedBySdl = lockTheSource ? picture : bySdl;
            SDL_Surface* const lockedByToolkit = lockTheSource ? picture : byToolkit;
            ASSERT_EQ(0, SDL_LockSurface(lockedBySdl));
            SDL_Rect where = {2, 2, 0, 0};
            SDL_UpperBlit(picture, nullptr, bySdl, &where);
            SDL_FillRect(bySdl, nullptr, 0x1234);
            SDL_UnlockSurface(lockedBySdl);
            ASSERT_EQ(0, SDL_LockSurface(lockedByToolkit));
            blitDirect(2, 2, picture, byToolkit);
            fillDirect(byToolkit, nullptr, 0x1234);
            SDL_UnlockSurface(lockedByToolkit);
            EXPECT_EQ("", firstDifference(bySdl, byToolkit)) << (text ? "keyed 8-bit text, " : "5-6-5 at alpha 175, ") << (lockTheSource ? "source" : "target") << " locked, on " << sdlLibraryName();
            SDL_FreeSurface(byToolkit);
            SDL_FreeSurface(bySdl);
            SDL_FreeSurface(picture);
        }
    }
}

TEST_F(DirectTest, FillsGiveSdlsPixelsAndCutTheAreaAsSdlDoes)
{
    struct Case {
        const char* name;
        bool whole;
        SDL_Rect area;
    };
    const Case cases[] = {
        {"no area", true, {}},
        {"all of it", false, {0, 0, kW, kH}},
        {"one pixel at an odd column", false, {3, 2, 1, 1}},
        {"odd start and width", false, {1, 1, 10, 5}},
        {"past the right and bottom", false, {40, 30, 100, 100}},
        {"past the left and top", false, {-5, -6, 12, 9}},
        {"wholly outside", false, {kW + 1, 0, 5, 5}},
        {"no width", false, {4, 4, 0, 3}},
    };
    const SDL_Rect clips[] = {{0, 0, kW, kH}, {2, 3, 31, 20}};
    // Black and grey as the demo fills them, one of two equal bytes, and
    // bits above the sixteen a 16-bit pixel keeps.
    const Uint32 pixels[] = {0x0000, 0xad55, 0x4242, 0xabcd1234};
    for (const Layout* layout : {&k565, &k555}) {
        for (const Case& c : cases) {
            for (const SDL_Rect& clip : clips) {
                for (Uint32 pixel : pixels) {
                    SDL_Surface* bySdl = noisy(*layout, kW, kH, pixel);
                    SDL_Surface* byToolkit = copyOf(bySdl);
                    SDL_Rect cut = clip;
                    SDL_SetClipRect(bySdl, &cut);
                    SDL_SetClipRect(byToolkit, &cut);
                    SDL_Rect sdlArea = c.area;
                    SDL_Rect toolkitArea = c.area;
                    SDL_FillRect(bySdl, c.whole ? nullptr : &sdlArea, pixel);
                    fillDirect(byToolkit, c.whole ? nullptr : &toolkitArea, pixel);
                    const std::string what = std::string(c.name) + ", " + layout->name + ", pixel " + std::to_string(pixel) + ", clip " + std::to_string(clip.w) + "x" + std::to_string(clip.h) + " on " + sdlLibraryName();
                    EXPECT_EQ("", firstDifference(bySdl, byToolkit)) << what;
                    const bool cutAway = sdlArea.w == 0 || sdlArea.h == 0;
                    if (!onSdl12Compat() || !cutAway) {
                        EXPECT_TRUE(sdlArea.x == toolkitArea.x && sdlArea.y == toolkitArea.y && sdlArea.w == toolkitArea.w && sdlArea.h == toolkitArea.h)
                            << what << ": area left as " << toolkitArea.x << "," << toolkitArea.y << " " << toolkitArea.w << "x" << toolkitArea.h << ", SDL left "
                            << sdlArea.x << "," << sdlArea.y << " " << sdlArea.w << "x" << sdlArea.h;
                    }
                    SDL_FreeSurface(byToolkit);
                    SDL_FreeSurface(bySdl);
                }
            }
        }
    }
}

} // namespace
