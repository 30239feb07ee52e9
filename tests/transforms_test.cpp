// mirrorSurface and the four rotations, on tiny odd-sized surfaces of
// distinct pixel values, so that every moved pixel can be told apart and a
// pixel left behind shows as the background.

#include "seams.h"
#include "toolkit.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Lets Surface free its SDL surface when it goes out of scope, including when an EXPECT fails
// part-way through a test. unique_ptr skips the deleter when it holds null.
struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// The value every destination starts with. Its high byte is 0xDE and every valueAt result has 0xA0
// there, so a pixel the rotation never wrote cannot be mistaken for a moved one.
constexpr Uint32 kBackground = 0xDEADBEEFu;

// Distinct in every byte, and never the background.
Uint32 valueAt(int x, int y) { return 0xA0000000u | Uint32(y * 16 + x + 1) * 0x00010101u; }

// A plain picture of a surface's pixels. Tests build the expected result in one and read the
// actual result into another, then compare the two.
struct Grid {
    int w = 0, h = 0;
    std::vector<Uint32> cells;

    Grid(int width, int height, Uint32 fill)
        : w(width)
        , h(height)
        , cells(size_t(width * height), fill)
    {
    }
    Uint32& at(int x, int y) { return cells[size_t(y * w + x)]; }
    Uint32 at(int x, int y) const { return cells[size_t(y * w + x)]; }
    bool inside(int x, int y) const { return x >= 0 && x < w && y >= 0 && y < h; }
    // The sizes are compared as well as the cells, so a 2x3 result never equals a 3x2 one even
    // though both have six cells.
    bool operator==(const Grid& other) const { return w == other.w && h == other.h && cells == other.cells; }
};

// Formats a grid for failure messages, one row per line and one hex value per pixel. Background
// pixels print as dashes, so a pixel that was left unwritten stands out at a glance.
std::string show(const Grid& grid)
{
    std::ostringstream out;
    out << std::hex;
    for (int y = 0; y < grid.h; ++y) {
        // Each row starts on a new line, so the grid sits below the "expected" or "got" label.
        out << "\n   ";
        for (int x = 0; x < grid.w; ++x) {
            const Uint32 v = grid.at(x, y);
            out << " ";
            if (v == kBackground) {
                out << "--------";
            } else {
                // The stream resets its width after every value it prints, so the width is set
                // again for each pixel.
                out.width(8);
                out.fill('0');
                out << v;
            }
        }
    }
    return out.str();
}

// Masks of 0 let SDL choose its default layout for the depth. putPixel then stores each grid value
// as a raw pixel. EXPECT is used here rather than ASSERT because gtest's ASSERT macros only work
// in functions that return void.
Surface makeSurface(const Grid& grid, int bits = 32)
{
    Surface surface(SDL_CreateRGBSurface(SDL_SWSURFACE, grid.w, grid.h, bits, 0, 0, 0, 0));
    EXPECT_NE(surface, nullptr) << SDL_GetError();
    for (int y = 0; y < grid.h; ++y) {
        for (int x = 0; x < grid.w; ++x) {
            putPixel(surface.get(), x, y, grid.at(x, y));
        }
    }
    return surface;
}

// Gives every pixel its own valueAt value, so each destination pixel shows which source pixel it
// came from.
Grid pattern(int w, int h)
{
    Grid grid(w, h, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            grid.at(x, y) = valueAt(x, y);
        }
    }
    return grid;
}

// The grid takes the surface's own size, so a result of the wrong size fails the comparison
// instead of being cut to fit.
Grid read(SDL_Surface* surface)
{
    Grid grid(surface->w, surface->h, 0);
    for (int y = 0; y < surface->h; ++y) {
        for (int x = 0; x < surface->w; ++x) {
            grid.at(x, y) = getPixel(surface, x, y);
        }
    }
    return grid;
}

// SDL is initialised once for the whole suite. seams::reset runs before each test, so every test
// starts from the default pass-through seams.
class Transforms : public testing::Test {
protected:
    // The dummy video driver makes SDL's hardware-surface lock a no-op we can count.
    static void SetUpTestSuite() { ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError(); }
    static void TearDownTestSuite() { SDL_Quit(); }
    void SetUp() override { seams::reset(); }
};

// --- mirrorSurface -------------------------------------------------------------

TEST_F(Transforms, MirrorTurnsEachRowAroundItsMiddle)
{
    // Width 1 has only one column, which stays where it is. Width 2 swaps both columns. Width 5
    // has a middle column that stays put while the columns either side of it swap.
    for (int width : {1, 2, 5}) {
        const Grid original = pattern(width, 3);
        Grid expected = original;
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < width; ++x) {
                expected.at(x, y) = original.at(width - 1 - x, y);
            }
        }
        Surface surface = makeSurface(original);
        mirrorSurface(surface.get());
        EXPECT_EQ(read(surface.get()), expected)
            << "mirror of width " << width << ": expected" << show(expected) << "\ngot" << show(read(surface.get()));
        // A second mirror must bring the original back exactly.
        mirrorSurface(surface.get());
        EXPECT_EQ(read(surface.get()), original)
            << "mirror twice of width " << width << ": expected" << show(original) << "\ngot"
            << show(read(surface.get()));
    }
}

// SDL_MUSTLOCK is false for a plain software surface, so no lock should be taken. Setting
// SDL_HWSURFACE makes SDL_MUSTLOCK true, and then exactly one lock and one unlock are expected.
TEST_F(Transforms, MirrorTakesAndGivesBackItsOwnLock)
{
    Surface plain = makeSurface(pattern(5, 3));
    mirrorSurface(plain.get());
    EXPECT_EQ(seams::lockCalls, 0) << "a plain software surface";
    EXPECT_EQ(seams::unlockCalls, 0) << "a plain software surface";

    Surface hardware = makeSurface(pattern(5, 3));
    hardware->flags |= SDL_HWSURFACE;
    mirrorSurface(hardware.get());
    EXPECT_EQ(seams::lockCalls, 1) << "a hardware surface";
    EXPECT_EQ(seams::unlockCalls, 1) << "a hardware surface";
    EXPECT_EQ(hardware->locked, 0) << "a hardware surface";
    // The flag is cleared again, so the surface is freed as the software surface it was created
    // as.
    hardware->flags &= ~SDL_HWSURFACE;
}

// --- Rotations -------------------------------------------------------------------

enum class Variant { Deg,
                     Rad,
                     DegKeyed,
                     RadKeyed };

// Used only to label failure messages.
const char* name(Variant variant)
{
    switch (variant) {
    case Variant::Deg:
        return "rotateDeg";
    case Variant::Rad:
        return "rotateRad";
    case Variant::DegKeyed:
        return "rotateDegKeyed";
    case Variant::RadKeyed:
        return "rotateRadKeyed";
    }
    return "?";
}

// Judging by the cases below, the pivot (cx, cy) lands at (dstX + cx, dstY + cy) and the other
// pixels turn about it. For example, angle 0 with dst (2, 1) shifts every pixel by (2, 1).
struct Turn {
    int dstX, dstY, cx, cy;
    int degrees;   // used by the degree variants
    float radians; // used by the radian variants
};

// The degree value is printed for the degree variants and the radian value for the radian
// variants. The other field of Turn is ignored by that variant.
std::string describe(Variant variant, const Turn& t)
{
    std::ostringstream out;
    out << name(variant) << " by ";
    if (variant == Variant::Deg || variant == Variant::DegKeyed) {
        out << t.degrees << " degrees";
    } else {
        out << t.radians << " radians";
    }
    out << " about (" << t.cx << ", " << t.cy << ") to (" << t.dstX << ", " << t.dstY << ")";
    return out.str();
}

// The key is used only by the keyed variants. The unkeyed variants never see it, so the default of
// 0 does not matter for them.
void rotate(Variant variant, const Turn& t, SDL_Surface* src, SDL_Surface* dst, Uint32 key = 0)
{
    switch (variant) {
    case Variant::Deg:
        rotateDeg(t.dstX, t.dstY, t.cx, t.cy, t.degrees, src, dst);
        break;
    case Variant::Rad:
        rotateRad(t.dstX, t.dstY, t.cx, t.cy, t.radians, src, dst);
        break;
    case Variant::DegKeyed:
        rotateDegKeyed(t.dstX, t.dstY, t.cx, t.cy, t.degrees, src, dst, key);
        break;
    case Variant::RadKeyed:
        rotateRadKeyed(t.dstX, t.dstY, t.cx, t.cy, t.radians, src, dst, key);
        break;
    }
}

// Rotates a fresh pattern of srcW x srcH onto a background of dstW x dstH.
Grid rotatedPattern(Variant variant, const Turn& t, int srcW, int srcH, int dstW, int dstH)
{
    Surface src = makeSurface(pattern(srcW, srcH));
    Surface dst = makeSurface(Grid(dstW, dstH, kBackground));
    // Background is passed as the key. No pattern value equals it, so a keyed variant should skip
    // nothing here.
    rotate(variant, t, src.get(), dst.get(), kBackground);
    return read(dst.get());
}

// One source pixel and the destination pixel where it should end up.
struct Landing {
    int srcX, srcY, dstX, dstY;
};

TEST_F(Transforms, RotationsPutEachSourcePixelWhereTheCasesSay)
{
    struct Case {
        Variant variant;
        Turn turn;
        int srcW, srcH, dstW, dstH;
        std::vector<Landing> landings; // every destination pixel not listed keeps the background
    };
    const Case cases[] = {
        // Angle 0 copies, whatever the pivot.
        {Variant::Deg, {2, 1, 1, 1, 0, 0}, 3, 2, 7, 4, {{0, 0, 2, 1}, {1, 0, 3, 1}, {2, 0, 4, 1}, {0, 1, 2, 2}, {1, 1, 3, 2}, {2, 1, 4, 2}}},
        {Variant::Rad, {2, 1, 1, 1, 0, 0.0f}, 3, 2, 7, 4, {{0, 0, 2, 1}, {1, 0, 3, 1}, {2, 0, 4, 1}, {0, 1, 2, 2}, {1, 1, 3, 2}, {2, 1, 4, 2}}},
        // Clockwise on screen: right of the pivot goes below it.
        {Variant::Deg, {10, 10, 0, 0, 90, 0}, 2, 2, 12, 12, {{0, 0, 10, 10}, {1, 0, 10, 11}, {0, 1, 9, 10}, {1, 1, 9, 11}}},
        // (0, 1) lands on column -1; (1, 0) and (1, 1) meet at (0, 1) and the later one stays.
        {Variant::Deg, {0, 0, 0, 0, 90, 0}, 2, 2, 3, 3, {{0, 0, 0, 0}, {1, 1, 0, 1}}},
        // 3.1415 falls short of pi, so the pixel left of the pivot ends a row higher.
        {Variant::Deg, {10, 10, 1, 0, 180, 0}, 3, 1, 13, 11, {{2, 0, 10, 10}, {1, 0, 11, 10}, {0, 0, 12, 9}}},
        // Not a copy either: 6.283 is a little short of a full turn.
        {Variant::Deg, {10, 10, 1, 0, 360, 0}, 3, 1, 13, 11, {{0, 0, 10, 10}, {1, 0, 11, 10}, {2, 0, 12, 9}}},
        // Counter-clockwise: right of the pivot goes above it.
        {Variant::Deg, {10, 10, 0, 0, -90, 0}, 2, 2, 12, 12, {{0, 0, 10, 10}, {1, 0, 10, 9}, {0, 1, 11, 10}, {1, 1, 11, 9}}},
        // A hair short of a quarter turn; -1.5708 would overshoot and truncate a column left.
        {Variant::Rad, {10, 10, 0, 0, 0, -1.5707f}, 2, 2, 12, 12, {{0, 0, 10, 10}, {1, 0, 10, 9}, {0, 1, 11, 10}, {1, 1, 11, 9}}},
    };
    for (const Case& c : cases) {
        // Starts from an all-background grid and adds the listed landings. A write anywhere else
        // then shows up as a value where dashes were expected.
        Grid expected(c.dstW, c.dstH, kBackground);
        for (const Landing& l : c.landings) {
            expected.at(l.dstX, l.dstY) = valueAt(l.srcX, l.srcY);
        }
        const Grid got = rotatedPattern(c.variant, c.turn, c.srcW, c.srcH, c.dstW, c.dstH);
        EXPECT_EQ(got, expected) << describe(c.variant, c.turn) << " of a " << c.srcW << "x" << c.srcH
                                 << " source: expected" << show(expected) << "\ngot" << show(got);
    }
}

TEST_F(Transforms, KeyedRotationsSkipOnlyPixelsEqualToTheKey)
{
    // The degree and radian angles of each Turn are not the same angle, for example 30 degrees
    // against 0.5 radians. That does not matter, because each keyed variant is only compared with
    // its own unkeyed partner.
    const Turn turns[] = {{1, 2, 2, 1, 0, 0.0f}, {3, 1, 2, 1, 30, 0.5f}, {4, 4, 1, 1, -135, -2.3f}};
    const Variant pairs[][2] = {{Variant::DegKeyed, Variant::Deg}, {Variant::RadKeyed, Variant::Rad}};
    for (const Turn& t : turns) {
        for (const auto& pair : pairs) {
            const Grid source = pattern(5, 3);
            Surface src = makeSurface(source);
            Surface plainDst = makeSurface(Grid(9, 8, kBackground));
            rotate(pair[1], t, src.get(), plainDst.get());
            const Grid unkeyed = read(plainDst.get());

            // A key that matches nothing changes nothing.
            Surface keyedDst = makeSurface(Grid(9, 8, kBackground));
            // This key has a high byte of 0x12 and every pattern value has 0xA0 there, so the key
            // cannot match any source pixel.
            rotate(pair[0], t, src.get(), keyedDst.get(), 0x12345678u);
            EXPECT_EQ(read(keyedDst.get()), unkeyed)
                << describe(pair[0], t) << " with a key that matches nothing: expected" << show(unkeyed)
                << "\ngot" << show(read(keyedDst.get()));

            // A key that matches everything writes nothing.
            Surface uniform = makeSurface(Grid(5, 3, 0x00C0FFEEu));
            Surface untouched = makeSurface(Grid(9, 8, kBackground));
            // Every source pixel equals the key, so the destination must stay all background
            // whatever the angle.
            rotate(pair[0], t, uniform.get(), untouched.get(), 0x00C0FFEEu);
            EXPECT_EQ(read(untouched.get()), Grid(9, 8, kBackground))
                << describe(pair[0], t) << " with a key that matches every pixel: got" << show(read(untouched.get()));
        }
    }
}

TEST_F(Transforms, AKeyedCopyLeavesOutTheKeyPixelsAndComparesAllThirtyTwoBits)
{
    Grid source = pattern(3, 2);
    // Only these two pixels have a high byte of 0, so they are the only ones equal to the key.
    source.at(1, 0) = 0x00112233u;
    source.at(2, 1) = 0x00112233u;
    // An angle-0 turn with destination (1, 1): each source pixel (x, y) should land on (x + 1, y +
    // 1).
    const Turn copy = {1, 1, 0, 0, 0, 0.0f};
    for (Variant variant : {Variant::DegKeyed, Variant::RadKeyed}) {
        Surface src = makeSurface(source);
        Surface dst = makeSurface(Grid(5, 4, kBackground));
        rotate(variant, copy, src.get(), dst.get(), 0x00112233u);
        Grid expected(5, 4, kBackground);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x) {
                if (source.at(x, y) != 0x00112233u) {
                    expected.at(x + 1, y + 1) = source.at(x, y);
                }
            }
        }
        EXPECT_EQ(read(dst.get()), expected)
            << describe(variant, copy) << ", key 0x00112233: expected" << show(expected) << "\ngot"
            << show(read(dst.get()));

        // A key with a high byte never equals a zero-extended 16-bit pixel.
        Surface narrow = makeSurface(Grid(3, 2, 0x2233u), 16);
        Surface narrowDst = makeSurface(Grid(5, 4, 0u), 16);
        // The low 16 bits of the key equal the pixel. If only those bits were compared, every
        // pixel would be skipped and (2, 2) would keep its 0. Pixel (2, 2) is where source pixel
        // (1, 1) lands.
        rotate(variant, copy, narrow.get(), narrowDst.get(), 0xFFFF2233u);
        EXPECT_EQ(getPixel(narrowDst.get(), 2, 2), 0x2233u)
            << describe(variant, copy) << " of a 16-bit 0x2233 source with key 0xFFFF2233";
    }
}

// A 32-bit value copied to a 16-bit surface is expected to keep only its low 16 bits, with no
// colour conversion. For example, valueAt(1, 0) = 0xA0020202 should be stored as 0x0202.
TEST_F(Transforms, ValuesAreStoredByTheDestinationsDepthUnconverted)
{
    Surface src = makeSurface(pattern(3, 2));
    Surface dst = makeSurface(Grid(3, 2, 0u), 16);
    rotateDeg(0, 0, 0, 0, 0, src.get(), dst.get());
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(getPixel(dst.get(), x, y), valueAt(x, y) & 0xFFFFu) << "pixel (" << x << ", " << y << ")";
        }
    }
}

TEST_F(Transforms, RotationsLockTheSourceFirstAndGiveItBackLast)
{
    for (Variant variant : {Variant::Deg, Variant::Rad, Variant::DegKeyed, Variant::RadKeyed}) {
        seams::reset();
        Surface src = makeSurface(pattern(3, 2));
        Surface dst = makeSurface(Grid(4, 4, kBackground));
        // Both surfaces are marked as hardware surfaces so that both need a lock and both show up
        // in the recorded calls.
        src->flags |= SDL_HWSURFACE;
        dst->flags |= SDL_HWSURFACE;
        seams::record = true;
        const Turn t = {1, 1, 0, 0, 90, 1.5f};
        // The key 0x1 matches no pattern value, so the keyed variants draw the same pixels as the
        // unkeyed ones.
        rotate(variant, t, src.get(), dst.get(), 0x1u);
        seams::record = false;
        std::vector<std::string> order;
        for (const seams::Call& call : seams::calls) {
            order.push_back(call.name + (call.src == src.get() ? " src" : call.src == dst.get() ? " dst"
                                                                                                : " other"));
        }
        // The source is locked first and unlocked last, so the destination's lock sits inside the
        // source's lock.
        const std::vector<std::string> expected = {"lock src", "lock dst", "unlock dst", "unlock src"};
        EXPECT_EQ(order, expected) << describe(variant, t);
        src->flags &= ~SDL_HWSURFACE;
        dst->flags &= ~SDL_HWSURFACE;
    }
}

TEST_F(Transforms, RotationsTakeAndGiveBackBothLocks)
{
    struct Case {
        int srcW, srcH;
        bool srcLocks, dstLocks;
        // How many lock calls are expected, and the same number of unlocks. This equals the number
        // of surfaces marked lockable.
        int lockCalls;
    };
    // A source with no pixels still takes and gives back both locks.
    const Case cases[] = {
        {0, 3, true, true, 2},
        {3, 0, true, true, 2},
        {0, 0, true, false, 1},
        {3, 2, true, true, 2},
        {3, 2, false, true, 1},
        {3, 2, false, false, 0},
    };
    for (Variant variant : {Variant::Deg, Variant::Rad, Variant::DegKeyed, Variant::RadKeyed}) {
        for (const Case& c : cases) {
            seams::reset();
            Surface src(SDL_CreateRGBSurface(SDL_SWSURFACE, c.srcW, c.srcH, 32, 0, 0, 0, 0));
            Surface dst = makeSurface(Grid(4, 4, kBackground));
            ASSERT_NE(src, nullptr) << SDL_GetError();
            // A flag is ORed in only for a surface the case marks as lockable. The flag is cleared
            // again at the end of each pass.
            src->flags |= c.srcLocks ? SDL_HWSURFACE : 0;
            dst->flags |= c.dstLocks ? SDL_HWSURFACE : 0;
            const Turn t = {1, 1, 0, 0, 45, 0.8f};
            rotate(variant, t, src.get(), dst.get(), 0x1u);
            const std::string what = describe(variant, t) + " of a " + std::to_string(c.srcW) + "x" + std::to_string(c.srcH) + " source, " + (c.srcLocks ? "" : "un") + "lockable, onto a " + (c.dstLocks ? "" : "un") + "lockable target";
            EXPECT_EQ(seams::lockCalls, c.lockCalls) << what;
            EXPECT_EQ(seams::unlockCalls, c.lockCalls) << what;
            EXPECT_EQ(src->locked, 0) << what;
            EXPECT_EQ(dst->locked, 0) << what;
            // A source with no pixels has nothing to draw, so the destination must still be all
            // background.
            if (c.srcW == 0 || c.srcH == 0) {
                EXPECT_EQ(read(dst.get()), Grid(4, 4, kBackground)) << what << " wrote pixels";
            }
            src->flags &= ~SDL_HWSURFACE;
            dst->flags &= ~SDL_HWSURFACE;
        }
    }
}

// --- A surface rotated onto itself ------------------------------------------------

TEST_F(Transforms, ASurfaceRotatedOntoItselfReadsBackItsOwnWrites)
{
    // A quarter turn about (0, 0), drawn one column to the right, onto the same
    // 2 x 2 surface holding a b / c d. Row by row: a lands on (1, 0) over b;
    // then (1, 0), a by now, lands on (1, 1); c lands on (0, 0); last (1, 1),
    // a again, lands on (0, 1). Made from an untouched copy, the bottom row
    // would read d b.
    const Grid original = pattern(2, 2);
    // Only a and c are named because b and d are overwritten before they could be copied, so
    // neither appears in the result.
    const Uint32 a = original.at(0, 0);
    const Uint32 c = original.at(0, 1);
    Grid expected(2, 2, 0);
    expected.at(0, 0) = c;
    expected.at(1, 0) = a;
    expected.at(0, 1) = a;
    expected.at(1, 1) = a;
    const Turn turn = {1, 0, 0, 0, 90, 0};
    Surface surface = makeSurface(original);
    surface->flags |= SDL_HWSURFACE; // the same surface, locked twice
    rotateDeg(turn.dstX, turn.dstY, turn.cx, turn.cy, turn.degrees, surface.get(), surface.get());
    surface->flags &= ~SDL_HWSURFACE;
    EXPECT_EQ(read(surface.get()), expected) << describe(Variant::Deg, turn) << " onto itself: expected"
                                             << show(expected) << "\ngot" << show(read(surface.get()));
    // locked is back to 0 only if each of the two locks taken on the same surface was given back.
    EXPECT_EQ(surface->locked, 0) << describe(Variant::Deg, turn);
}

} // namespace
