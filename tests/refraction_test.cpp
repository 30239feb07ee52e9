// The glass refraction: the wave table, the block offsets, the rebuilt square
// compared pixel for pixel with a model written here, the direct pass against
// the block-by-block pass on thousands of random cases, when each is taken,
// and a scene without its work surface.
#include "refraction.h"
#include "scroll_scene.h"
#include "sdl_library.h"
#include "seams.h"
#include "toolkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kScreenW = 800;
constexpr int kScreenH = 600;
constexpr int kSquare = 120;
constexpr int kBlock = 10;
constexpr int kHalf = 15000;
constexpr Uint16 kBlack = 0; // black in any 16-bit RGB layout

// --- The model ----------------------------------------------------------------

// A 16-bit picture held by the test.
struct Picture {
    int w = 0;
    int h = 0;
    std::vector<Uint16> px;
    Picture(int width, int height, Uint16 fill)
        : w(width)
        , h(height)
        , px(width * height, fill)
    {
    }
    Uint16& at(int x, int y) { return px[y * w + x]; }
    Uint16 at(int x, int y) const { return px[y * w + x]; }
};

// SDL 1.2's clipping blit between two surfaces of one pixel format: the
// source rectangle is cut to the source, moving the destination point by
// what was cut at the left or top; then the destination is cut to the
// target, moving the source point the same way.
void clippedCopy(const Picture& src, bool hasRect, SDL_Rect rect, Picture& dst, int toX, int toY)
{
    int sx = 0, sy = 0, w = src.w, h = src.h;
    if (hasRect) {
        sx = rect.x;
        w = rect.w;
        if (sx < 0) {
            w += sx;
            toX -= sx;
            sx = 0;
        }
        w = std::min(w, src.w - sx);
        sy = rect.y;
        h = rect.h;
        if (sy < 0) {
            h += sy;
            toY -= sy;
            sy = 0;
        }
        h = std::min(h, src.h - sy);
    }
    if (toX < 0) {
        w += toX;
        sx -= toX;
        toX = 0;
    }
    w = std::min(w, dst.w - toX);
    if (toY < 0) {
        h += toY;
        sy -= toY;
        toY = 0;
    }
    h = std::min(h, dst.h - toY);
    for (int v = 0; v < h; ++v) {
        for (int u = 0; u < w; ++u) {
            dst.at(toX + u, toY + v) = src.at(sx + u, sy + v);
        }
    }
}

// sin and cos of i * 3.1415 / 500, times 120, truncated toward zero.
struct Wave {
    std::vector<int> sine, cosine;
    Wave()
    {
        for (int i = 0; i < kHalf; ++i) {
            sine.push_back(static_cast<int>(std::sin(i * 3.1415 / 500) * 120));
            cosine.push_back(static_cast<int>(std::cos(i * 3.1415 / 500) * 120));
        }
    }
};

// The screen after one refraction pass of a pane at (x, y) that draws no picture.
void refractModel(Picture& screen, int x, int y, Uint32 ticks)
{
    static const Wave wave;
    Picture work(kSquare, kSquare, kBlack);
    for (Uint32 row = 0; row < kSquare; ++row) {
        for (Uint32 col = 0; col < kSquare; ++col) {
            const int dy = wave.sine[(ticks / 5 + 4 * row + 10 * col) % kHalf] / 10;
            const int dx = wave.cosine[(ticks / 5 + 15 * row + 6 * col) % kHalf] / 10;
            const SDL_Rect block = {static_cast<Sint16>(x + static_cast<int>(col)),
                                    static_cast<Sint16>(y + static_cast<int>(row)), kBlock, kBlock};
            clippedCopy(screen, true, block, work, static_cast<int>(col) + dx, static_cast<int>(row) + dy);
        }
    }
    clippedCopy(work, false, SDL_Rect{}, screen, x, y);
}

// --- The real screen ------------------------------------------------------------

// A different value at nearly every pixel, never black, so a misplaced
// pixel or a stray black one shows.
Uint16 texture(int x, int y, Uint32 seed)
{
    Uint32 h = static_cast<Uint32>(x) * 73856093u ^ static_cast<Uint32>(y) * 19349663u ^ seed * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<Uint16>(h % 65535 + 1);
}

Picture paintScreen(Uint32 seed)
{
    SDL_Surface* screen = getScreen();
    Picture picture(kScreenW, kScreenH, kBlack);
    Uint16* pixels = static_cast<Uint16*>(screen->pixels);
    for (int y = 0; y < kScreenH; ++y) {
        for (int x = 0; x < kScreenW; ++x) {
            picture.at(x, y) = texture(x, y, seed);
            pixels[y * (screen->pitch / 2) + x] = picture.at(x, y);
        }
    }
    return picture;
}

Picture readScreen()
{
    SDL_Surface* screen = getScreen();
    Picture picture(kScreenW, kScreenH, kBlack);
    const Uint16* pixels = static_cast<const Uint16*>(screen->pixels);
    for (int y = 0; y < kScreenH; ++y) {
        for (int x = 0; x < kScreenW; ++x) {
            picture.at(x, y) = pixels[y * (screen->pitch / 2) + x];
        }
    }
    return picture;
}

// Empty when the two agree; otherwise the first differing pixel and how many differ.
std::string firstMismatch(const Picture& want, const Picture& got)
{
    int count = 0;
    std::string first;
    for (int y = 0; y < want.h; ++y) {
        for (int x = 0; x < want.w; ++x) {
            if (want.at(x, y) != got.at(x, y)) {
                if (count++ == 0) {
                    char text[120];
                    std::snprintf(text, sizeof text, "pixel (%d, %d): expected 0x%04x, got 0x%04x", x, y,
                                  want.at(x, y), got.at(x, y));
                    first = text;
                }
            }
        }
    }
    return count == 0 ? "" : first + " (" + std::to_string(count) + " pixels differ)";
}

std::string rectText(const SDL_Rect& r)
{
    std::ostringstream out;
    out << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
    return out.str();
}

// --- Fixture ------------------------------------------------------------------

// A scene built with its construction recorded, so the test knows its surfaces.
struct RecordedScene {
    std::unique_ptr<ScrollScene> scene;
    SDL_Surface* work = nullptr;
    std::vector<SDL_Surface*> texts;

    RecordedScene()
    {
        seams::record = true;
        seams::calls.clear();
        scene = std::make_unique<ScrollScene>();
        seams::record = false;
        for (const seams::Call& call : seams::calls) {
            if (call.name == "create") {
                work = call.src;
            } else if (call.name == "render") {
                texts.push_back(call.src);
            }
        }
        seams::calls.clear();
    }
};

class RefractionTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        seams::reset();
        ASSERT_TRUE(initMedia("refraction test", kScreenW, kScreenH, 16, 0, 0));
        built = new RecordedScene;
    }
    static void TearDownTestSuite()
    {
        delete built;
        shutdownMedia();
    }
    void SetUp() override
    {
        seams::reset();
        // A pane whose picture could not be converted draws nothing, so the
        // screen after its pass is the refraction alone.
        seams::fail.displayFormat = true;
        blind.load(kSquare, 125, 475, "res/glass.dat");
        seams::fail.displayFormat = false;
    }

    static ScrollScene& scene() { return *built->scene; }

    using Pass = void (ScrollScene::*)(const GlassPane&, SDL_Surface*);
    struct NamedPass {
        const char* name;
        Pass pass;
    };
    static constexpr NamedPass kPasses[] = {
        {"direct pass", &ScrollScene::refractPane},
        {"block-by-block pass", &ScrollScene::refractPaneByBlocks},
    };

    static RecordedScene* built;
    GlassPane blind;
};

RecordedScene* RefractionTest::built = nullptr;

TEST_F(RefractionTest, WaveTableEntries)
{
    struct Entry {
        int index;
        Sint32 value;
    };
    const Entry entries[] = {
        {0, 0},
        {1, 0},
        {2, 1},
        {250, 119},
        {500, 0},
        {750, -119},
        {15000, 120},
        {15001, 119},
        {15250, 0},
        {15500, -119},
        // The last entry of each half, where the table stops just short of 15 periods.
        {14999, -1},
        {29999, 119},
    };
    for (const Entry& e : entries) {
        EXPECT_EQ(e.value, scene().waveEntry(e.index)) << "wave table entry " << e.index;
    }
}

TEST_F(RefractionTest, BlockOffsetIsATenthOfTheTableValueTruncatedTowardZero)
{
    // Block (0, 0) is the first copy of a pass; at phase p it reads sine entry p
    // for its vertical offset and cosine entry 15000 + p for its horizontal one,
    // and lands at (dx, dy), as passed to the blit before any clipping.
    struct Case {
        Sint32 tableValue;
        int offset;
    };
    const Case cases[] = {{9, 0}, {10, 1}, {19, 1}, {-9, 0}, {-10, -1}, {-119, -11}, {120, 12}};
    blind.setPosition(300, 200);
    for (const Case& c : cases) {
        int checked = 0;
        for (int half = 0; half < 2; ++half) {
            int phase = 0;
            while (phase < kHalf && scene().waveEntry(half * kHalf + phase) != c.tableValue) {
                ++phase;
            }
            if (phase == kHalf) {
                continue;
            }
            ++checked;
            seams::setTicks(static_cast<Uint32>(phase) * 5);
            seams::record = true;
            seams::calls.clear();
            scene().refractPaneByBlocks(blind, getScreen());
            seams::record = false;
            const seams::Call* first = nullptr;
            for (const seams::Call& call : seams::calls) {
                if (call.name == "blit" && call.hasSrcRect) {
                    first = &call;
                    break;
                }
            }
            ASSERT_NE(nullptr, first) << "no block copy at tick count " << phase * 5;
            const int got = half == 0 ? first->dstRect.y : first->dstRect.x;
            EXPECT_EQ(c.offset, got) << (half == 0 ? "dy from sine" : "dx from cosine") << " entry "
                                     << half * kHalf + phase << " = " << c.tableValue << " (tick count "
                                     << phase * 5 << ")";
        }
        EXPECT_GT(checked, 0) << "no table entry holds " << c.tableValue;
    }
}

TEST_F(RefractionTest, RebuiltSquareMatchesTheModel)
{
    ASSERT_NE(nullptr, built->work);
    const SDL_PixelFormat* a = built->work->format;
    const SDL_PixelFormat* b = getScreen()->format;
    // The model copies raw pixels, as SDL does between surfaces of one layout.
    ASSERT_EQ(16, b->BitsPerPixel);
    ASSERT_TRUE(a->BitsPerPixel == b->BitsPerPixel && a->Rmask == b->Rmask && a->Gmask == b->Gmask && a->Bmask == b->Bmask)
        << "work surface and screen differ in pixel layout";

    struct Place {
        const char* what;
        int x, y;
    };
    const Place places[] = {
        {"middle", 340, 240},
        {"partly off the left edge", -50, 200},
        {"one column on screen", -119, 300},
        {"partly off the right edge", 740, 200},
        {"one column on screen at the right", 799, 250},
        {"partly off the top", 300, -40},
        {"partly off the bottom", 300, 540},
        {"off the top-left corner", -60, -60},
        {"off the bottom-right corner", 700, 520},
        {"next to the corner, inside", 0, 0},
        // Where a bounce turns: the cut of the blocks at the edge reaches
        // only pixels that later blocks cover.
        {"at the left end of a bounce", -1, 124},
        {"at the right end of a bounce", 681, 356},
        {"nine columns short of the right end", 672, 200},
    };
    const Uint32 tickCounts[] = {0u, 4u, 5u, 2147483647u, 2147483648u, 4294967295u};
    Uint32 seed = 0;
    for (const NamedPass& pass : kPasses) {
        for (const Place& place : places) {
            for (Uint32 ticks : tickCounts) {
                Picture model = paintScreen(++seed);
                blind.setPosition(place.x, place.y);
                seams::setTicks(ticks);
                (scene().*pass.pass)(blind, getScreen());
                refractModel(model, place.x, place.y, ticks);
                EXPECT_EQ("", firstMismatch(model, readScreen()))
                    << pass.name << ", pane " << place.what << " at (" << place.x << ", " << place.y
                    << "), tick count " << ticks;
            }
        }
    }
}

// The direct pass makes one block map per phase and lends it to every pane
// of that phase: panes wholly on the screen read it as it is, panes that
// SDL's cut reaches look further back where their last block is cut away.
// Three panes a phase, one after the other, each bending what the one
// before left, on many phases.
TEST_F(RefractionTest, PanesSharingAPhaseMatchTheModelOneAfterAnother)
{
    std::mt19937 random(2112);
    const auto between = [&](int low, int high) { return low + static_cast<int>(random() % static_cast<Uint32>(high - low + 1)); };
    for (int n = 0; n < 150; ++n) {
        const Uint32 ticks = static_cast<Uint32>(random());
        struct Place {
            int x, y;
        } places[3] = {
            {between(0, kScreenW - kSquare - 9), between(0, kScreenH - kSquare - 9)},
            {between(-kSquare - 12, 20), between(100, 300)},
            {between(kScreenW - kSquare - 20, kScreenW + 12), between(kScreenH - kSquare - 20, kScreenH + 12)},
        };
        std::shuffle(std::begin(places), std::end(places), random);
        Picture model = paintScreen(static_cast<Uint32>(n));
        seams::setTicks(ticks);
        std::ostringstream order;
        for (const Place& place : places) {
            blind.setPosition(place.x, place.y);
            scene().refractPane(blind, getScreen());
            refractModel(model, place.x, place.y, ticks);
            order << " (" << place.x << ", " << place.y << ")";
        }
        const std::string mismatch = firstMismatch(model, readScreen());
        ASSERT_EQ("", mismatch) << "panes at" << order.str() << ", tick count " << ticks;
    }
}

TEST_F(RefractionTest, APaneWhollyOffTheScreenLeavesItUnchanged)
{
    struct Place {
        int x, y;
    };
    const Place places[] = {{-120, 200}, {-121, 200}, {-500, 300}, {800, 200}, {300, 600}, {300, -120}};
    for (const NamedPass& pass : kPasses) {
        for (const Place& place : places) {
            const Picture before = paintScreen(place.x * 7 + place.y);
            blind.setPosition(place.x, place.y);
            seams::setTicks(12345);
            (scene().*pass.pass)(blind, getScreen());
            EXPECT_EQ("", firstMismatch(before, readScreen()))
                << pass.name << ": pane at (" << place.x << ", " << place.y << ") should leave the screen as it was";
        }
    }
}

TEST_F(RefractionTest, ALaterPaneBendsWhatAnEarlierPaneDrew)
{
    Picture model = paintScreen(77);
    GlassPane glass;
    glass.load(kSquare, 125, 475, "res/glass.dat");
    glass.setPosition(300, 250);
    seams::setTicks(1000);
    scene().refractPane(glass, getScreen());
    refractModel(model, 300, 250, 1000);
    const Picture afterFirst = readScreen();
    // The first pass ends with the translucent picture over its square.
    ASSERT_NE("", firstMismatch(model, afterFirst)) << "the first pane's picture left no trace";

    blind.setPosition(360, 300);
    seams::setTicks(1237);
    scene().refractPane(blind, getScreen());
    Picture second = afterFirst;
    refractModel(second, 360, 300, 1237);
    EXPECT_EQ("", firstMismatch(second, readScreen()))
        << "pane at (360, 300), tick count 1237, over a pane drawn at (300, 250) at tick count 1000";
}

TEST_F(RefractionTest, WithoutAWorkSurfaceAFrameStillDrawsThePanes)
{
    seams::fail.createSurface = true;
    RecordedScene broken;
    seams::fail.createSurface = false;
    ASSERT_EQ(nullptr, broken.work);

    seams::setTicks(100000);
    seams::record = true;
    broken.scene->drawFrame(getScreen());
    seams::record = false;

    const SDL_Rect starts[] = {{-170, 150, 0, 0}, {-400, 250, 0, 0}, {-630, 200, 0, 0}};
    std::vector<SDL_Rect> panes;
    for (const seams::Call& call : seams::calls) {
        EXPECT_FALSE(call.name == "blit" && call.hasSrcRect) << "a block copy without a work surface";
        EXPECT_FALSE(call.name == "fill" && call.wholeSurface) << "a fill of a missing work surface";
        const bool text = call.src == broken.texts.at(0) || call.src == broken.texts.at(1);
        if (call.name == "blit" && !text) {
            EXPECT_EQ(getScreen(), call.dst);
            panes.push_back(call.dstRect);
        }
    }
    ASSERT_EQ(3u, panes.size()) << "expected the three pane pictures drawn";
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(starts[i].x, panes[i].x) << "pane " << i + 1;
        EXPECT_EQ(starts[i].y, panes[i].y) << "pane " << i + 1;
    }
}

// How many block copies into the work surface one refractPane makes on target.
int blockCopies(SDL_Surface* target, GlassPane& pane, SDL_Surface* work, ScrollScene& scene)
{
    seams::calls.clear();
    seams::record = true;
    scene.refractPane(pane, target);
    seams::record = false;
    int copies = 0;
    for (const seams::Call& call : seams::calls) {
        copies += call.name == "blit" && call.hasSrcRect && call.dst == work;
    }
    return copies;
}

TEST_F(RefractionTest, TheBlocksAreCopiedOneByOneWhereTheScreenIsNotAPlainCopyOfTheWorkSurface)
{
    struct Target {
        const char* what;
        int depth;
        Uint32 rmask, gmask, bmask;
        void (*prepare)(SDL_Surface*);
        bool direct;
        bool lockedByCaller = false;
    };
    const Target targets[] = {
        {"16 bits, 5-6-5 like the work surface", 16, 0xF800, 0x07E0, 0x001F, nullptr, true},
        {"32 bits", 32, 0xFF0000, 0x00FF00, 0x0000FF, nullptr, false},
        {"16 bits, 5-5-5", 16, 0x7C00, 0x03E0, 0x001F, nullptr, false},
        {"16 bits, 5-6-5 with blue and red swapped", 16, 0x001F, 0x07E0, 0xF800, nullptr, false},
        {"16 bits with a colour key", 16, 0xF800, 0x07E0, 0x001F, [](SDL_Surface* s) { SDL_SetColorKey(s, SDL_SRCCOLORKEY, 0); }, false},
        {"16 bits with surface alpha", 16, 0xF800, 0x07E0, 0x001F, [](SDL_Surface* s) { SDL_SetAlpha(s, SDL_SRCALPHA, 128); }, false},
        {"16 bits, held locked by the caller", 16, 0xF800, 0x07E0, 0x001F, [](SDL_Surface* s) { SDL_LockSurface(s); }, false, true},
    };
    blind.setPosition(300, 250);
    seams::setTicks(4321);
    for (const Target& t : targets) {
        SDL_Surface* target = SDL_CreateRGBSurface(SDL_SWSURFACE, kScreenW, kScreenH, t.depth, t.rmask, t.gmask, t.bmask, 0);
        ASSERT_NE(nullptr, target) << t.what;
        if (t.prepare != nullptr) {
            t.prepare(target);
        }
        // sdl12-compat keeps a lock count in the SDL 2 surface underneath and
        // leaves the 1.2 field at 0: a caller's lock cannot be seen there.
        const bool direct = t.direct || (t.lockedByCaller && onSdl12Compat());
        EXPECT_EQ(direct ? 0 : kSquare * kSquare, blockCopies(target, blind, built->work, scene()))
            << "block copies on a target of " << t.what << " on " << sdlLibraryName();
        if (t.lockedByCaller) {
            SDL_UnlockSurface(target);
        }
        SDL_FreeSurface(target);
    }
}

TEST_F(RefractionTest, TheDirectPassLocksAScreenThatNeedsItAndUnlocksItBeforeTheCopyBack)
{
    SDL_Surface* const screen = getScreen();
    // The dummy display needs no lock; asking for asynchronous blits makes SDL_MUSTLOCK hold.
    screen->flags |= SDL_ASYNCBLIT;
    ASSERT_TRUE(SDL_MUSTLOCK(screen));
    blind.setPosition(-30, 400);
    seams::setTicks(98765);
    Picture model = paintScreen(5);
    refractModel(model, -30, 400, 98765);
    paintScreen(5);
    seams::calls.clear();
    seams::record = true;
    scene().refractPane(blind, screen);
    seams::record = false;
    screen->flags &= ~SDL_ASYNCBLIT;

    std::vector<std::string> order;
    for (const seams::Call& call : seams::calls) {
        if (call.name == "lock" || call.name == "unlock") {
            order.push_back(call.name + (call.src == screen ? " screen" : " other"));
        } else if (call.name == "blit" && call.src == built->work) {
            order.push_back("copy back");
        }
    }
    const std::vector<std::string> expected = {"lock screen", "unlock screen", "copy back"};
    EXPECT_EQ(expected, order);
    EXPECT_EQ("", firstMismatch(model, readScreen())) << "pane at (-30, 400), tick count 98765, on a screen that needs locking";
}

// --- The direct pass against the blocks -------------------------------------------

// One random input: where the pane stands, the clock, and the two clip
// rectangles that SDL's blits honour (full surfaces most of the time).
struct RandomCase {
    int x = 0;
    int y = 0;
    Uint32 ticks = 0;
    SDL_Rect screenClip = {0, 0, kScreenW, kScreenH};
    SDL_Rect workClip = {0, 0, kSquare, kSquare};

    std::string text() const
    {
        std::ostringstream out;
        out << "pane at (" << x << ", " << y << "), tick count " << ticks << " (phase " << ticks / 5 % kHalf
            << "), screen clip " << rectText(screenClip) << ", work clip " << rectText(workClip);
        return out.str();
    }
};

// One coordinate along a screen side of the given length: inside, over
// either edge, just beyond either edge, anywhere in 16 bits, or close to
// the 16-bit limits, where x + col wraps. Fully visible squares cost the
// most block blits, so they are the rarer kinds.
int randomPlace(std::mt19937& random, int length)
{
    const auto between = [&](int low, int high) { return low + static_cast<int>(random() % static_cast<Uint32>(high - low + 1)); };
    const Uint32 kind = random() % 100;
    if (kind < 8) {
        return between(0, length - kSquare);
    }
    if (kind < 18) {
        return between(-kSquare - 10, 10);
    }
    if (kind < 28) {
        return between(length - kSquare - 10, length + 10);
    }
    if (kind < 52) {
        return random() % 2 == 0 ? between(-2 * kSquare - 20, -kSquare + 10) : between(length - 10, length + kSquare);
    }
    if (kind < 76) {
        return between(-32768, 32767);
    }
    return random() % 2 == 0 ? between(32767 - kSquare - 30, 32767) : between(-32768, -32768 + 30);
}

Uint32 randomTicks(std::mt19937& random)
{
    const Uint32 spread = random() % 40000;
    switch (random() % 4) {
    case 0:
        return spread; // just started
    case 1:
        return 0x80000000u - 20000u + spread; // where a signed count would turn negative
    case 2:
        return 0xFFFFFFFFu - spread; // just before the count wraps to 0
    default:
        return static_cast<Uint32>(random()); // anywhere
    }
}

SDL_Rect randomClip(std::mt19937& random, int w, int h)
{
    const int x = static_cast<int>(random() % static_cast<Uint32>(w));
    const int y = static_cast<int>(random() % static_cast<Uint32>(h));
    return {static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(random() % static_cast<Uint32>(w - x + 1)),
            static_cast<Uint16>(random() % static_cast<Uint32>(h - y + 1))};
}

Uint16* screenRow(int y) { return reinterpret_cast<Uint16*>(static_cast<Uint8*>(getScreen()->pixels) + y * getScreen()->pitch); }

TEST_F(RefractionTest, DirectPassGivesThePixelsOfTheBlocksOnRandomCases)
{
    constexpr int kCases = 10000;
    SDL_Surface* const screen = getScreen();
    ASSERT_TRUE(canRebuildDirectly(screen, built->work)) << "the direct pass would not be taken on this screen";
    std::mt19937 random(7072007);

    // A screen of random pixels, kept aside; after every pass the square is
    // put back from it, so each case starts from the same screen.
    const int rowLength = screen->pitch / 2;
    std::vector<Uint16> pristine(static_cast<size_t>(rowLength) * kScreenH);
    for (Uint16& pixel : pristine) {
        pixel = static_cast<Uint16>(random());
    }
    for (int y = 0; y < kScreenH; ++y) {
        std::memcpy(screenRow(y), &pristine[static_cast<size_t>(y) * rowLength], kScreenW * 2);
    }
    std::vector<Uint16> want(static_cast<size_t>(kSquare) * kSquare);

    int changed = 0;
    for (int n = 0; n < kCases; ++n) {
        RandomCase c;
        c.x = randomPlace(random, kScreenW);
        c.y = randomPlace(random, kScreenH);
        c.ticks = randomTicks(random);
        if (random() % 20 == 0) {
            c.screenClip = randomClip(random, kScreenW, kScreenH);
        }
        if (random() % 20 == 0) {
            c.workClip = randomClip(random, kSquare, kSquare);
        }
        SDL_SetClipRect(screen, &c.screenClip);
        SDL_SetClipRect(built->work, &c.workClip);
        blind.setPosition(c.x, c.y);
        seams::setTicks(c.ticks);

        // Only the pane's square, cut to the screen, can change.
        const SDL_Rect at = blind.getPosition();
        const int left = std::clamp(static_cast<int>(at.x), 0, kScreenW);
        const int right = std::clamp(at.x + kSquare, left, kScreenW);
        const int top = std::clamp(static_cast<int>(at.y), 0, kScreenH);
        const int bottom = std::clamp(at.y + kSquare, top, kScreenH);
        const int width = right - left;
        const auto restoreSquare = [&] {
            for (int y = top; y < bottom; ++y) {
                std::memcpy(screenRow(y) + left, &pristine[static_cast<size_t>(y) * rowLength + left], width * 2);
            }
        };

        scene().refractPaneByBlocks(blind, screen);
        bool moved = false;
        for (int y = top; y < bottom; ++y) {
            std::memcpy(&want[static_cast<size_t>(y - top) * kSquare], screenRow(y) + left, width * 2);
            moved = moved || std::memcmp(screenRow(y) + left, &pristine[static_cast<size_t>(y) * rowLength + left], width * 2) != 0;
        }
        changed += moved;
        restoreSquare();
        // What the blocks left in the work surface must not make up for what the
        // direct pass fails to write: scribble over it, inside its clip rectangle
        // only, since neither pass touches what lies outside.
        const Uint16 scribble = static_cast<Uint16>(random() | 1);
        for (int v = c.workClip.y; v < c.workClip.y + c.workClip.h; ++v) {
            Uint16* row = reinterpret_cast<Uint16*>(static_cast<Uint8*>(built->work->pixels) + v * built->work->pitch);
            std::fill(row + c.workClip.x, row + c.workClip.x + c.workClip.w, scribble);
        }

        scene().refractPane(blind, screen);
        // The whole screen: the square against the blocks' result, the rest
        // against the screen before; row pieces first, pixels only on a difference.
        const auto expectedAt = [&](int x, int y) {
            const bool inSquare = y >= top && y < bottom && x >= left && x < right;
            return inSquare ? want[static_cast<size_t>(y - top) * kSquare + (x - left)] : pristine[static_cast<size_t>(y) * rowLength + x];
        };
        bool same = true;
        for (int y = 0; y < kScreenH && same; ++y) {
            const Uint16* before = &pristine[static_cast<size_t>(y) * rowLength];
            if (y < top || y >= bottom) {
                same = std::memcmp(screenRow(y), before, kScreenW * 2) == 0;
            } else {
                same = std::memcmp(screenRow(y), before, left * 2) == 0 && std::memcmp(screenRow(y) + left, &want[static_cast<size_t>(y - top) * kSquare], width * 2) == 0 && std::memcmp(screenRow(y) + right, before + right, (kScreenW - right) * 2) == 0;
            }
        }
        if (!same) {
            int differing = 0;
            int firstX = -1, firstY = -1;
            for (int y = 0; y < kScreenH; ++y) {
                for (int x = 0; x < kScreenW; ++x) {
                    if (screenRow(y)[x] != expectedAt(x, y) && differing++ == 0) {
                        firstX = x;
                        firstY = y;
                    }
                }
            }
            char pixel[160];
            std::snprintf(pixel, sizeof pixel, "first differing pixel (%d, %d): expected 0x%04x (blocks), got 0x%04x (direct); %d pixels differ",
                          firstX, firstY, expectedAt(firstX, firstY), screenRow(firstY)[firstX], differing);
            SDL_SetClipRect(screen, nullptr);
            SDL_SetClipRect(built->work, nullptr);
            FAIL() << "case " << n + 1 << " of " << kCases << ": " << c.text() << ": " << pixel;
        }
        restoreSquare();
    }
    SDL_SetClipRect(screen, nullptr);
    SDL_SetClipRect(built->work, nullptr);
    // The cases must include both kinds, or the comparison proves little.
    EXPECT_GT(changed, kCases / 20) << "cases where the pane changed the screen";
    EXPECT_GT(kCases - changed, kCases / 5) << "cases where it left the screen as it was";
}

} // namespace
