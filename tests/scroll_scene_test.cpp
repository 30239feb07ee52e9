// The scroller, the guide bars and the scene's life, for the edition this
// program is linked with (the build links this file once with each edition).
#include "edition.h"
#include "scroll_scene.h"
#include "seams.h"
#include "toolkit.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

class SceneTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        seams::reset();
        ASSERT_TRUE(initMedia("scene test", 800, 600, 16, 0, 0));
        seams::record = true;
        scene = new ScrollScene;
        made = seams::calls;
        seams::reset();
    }
    static void TearDownTestSuite()
    {
        delete scene;
        shutdownMedia();
    }
    void SetUp() override { seams::reset(); }

    // The surfaces the constructor made, in the order it made them.
    static std::vector<SDL_Surface*> madeSurfaces(const char* kind)
    {
        std::vector<SDL_Surface*> found;
        for (const seams::Call& call : made) {
            if (call.name == kind) {
                found.push_back(call.src);
            }
        }
        return found;
    }

    struct TextBlits {
        std::optional<SDL_Rect> first;
        std::optional<SDL_Rect> second;
    };

    // Where drawScroller put each text with the clock standing at ticks.
    static TextBlits scrollAt(Uint32 ticks)
    {
        seams::setTicks(ticks);
        seams::record = true;
        seams::calls.clear();
        scene->drawScroller(getScreen());
        seams::record = false;
        const std::vector<SDL_Surface*> texts = madeSurfaces("render");
        TextBlits blits;
        for (const seams::Call& call : seams::calls) {
            if (call.name != "blit") {
                continue;
            }
            EXPECT_EQ(getScreen(), call.dst);
            if (call.src == texts.at(0)) {
                blits.first = call.dstRect;
            } else if (call.src == texts.at(1)) {
                blits.second = call.dstRect;
            } else {
                ADD_FAILURE() << "drawScroller blitted something other than its texts";
            }
        }
        return blits;
    }

    static ScrollScene* scene;
    static std::vector<seams::Call> made;
};

ScrollScene* SceneTest::scene = nullptr;
std::vector<seams::Call> SceneTest::made;

// When each edition's second text starts and where it is then. Worked out by
// hand from the edition's numbers, not from the record, so a record that
// changes is caught here too.
struct EditionTiming {
    const Edition* edition;
    const char* name;
    Uint32 lastAlone;     // the last tick count with the first text alone
    Sint32 offset;        // from the first text's left edge to the second's
    Sint16 secondAtStart; // 800 - start / 6 + offset
    Uint32 secondEnters;  // the first tick count with the second text at x 799
};

const EditionTiming kTimings[] = {
    {&kEnglishEdition, "English", 79999, 13500, 967, 81006},
    {&kTurkishEdition, "Turkish", 84999, 15000, 1634, 90006},
};

// The row for the edition this program is linked with.
const EditionTiming& timing()
{
    for (const EditionTiming& t : kTimings) {
        if (t.edition == &kEdition) {
            return t;
        }
    }
    ADD_FAILURE() << "kEdition is neither the English nor the Turkish record";
    return kTimings[0];
}

TEST_F(SceneTest, FirstTextMovesOnePixelEverySixMillisecondsAndWrapsAt16Bits)
{
    struct Case {
        Uint32 ticks;
        Sint16 x;
    };
    const Case cases[] = {{0, 800}, {5, 800}, {6, 799}, {4800, 0}, {6000, -200}, {201408, -32768}, {201414, 32767}, {393216, 800}, {393222, 799}, {4294967295u, static_cast<Sint16>(800u - 4294967295u / 6)}};
    for (const Case& c : cases) {
        const TextBlits blits = scrollAt(c.ticks);
        ASSERT_TRUE(blits.first.has_value()) << "at " << c.ticks << " ms";
        EXPECT_EQ(c.x, blits.first->x) << "first text at " << c.ticks << " ms";
        EXPECT_EQ(252, blits.first->y) << "first text at " << c.ticks << " ms";
    }
}

TEST_F(SceneTest, SecondTextFollowsFromItsStartTime)
{
    const EditionTiming& t = timing();
    SCOPED_TRACE(std::string(t.name) + " edition");
    EXPECT_FALSE(scrollAt(0).second.has_value());
    EXPECT_FALSE(scrollAt(t.lastAlone).second.has_value()) << "second text drawn at " << t.lastAlone << " ms";

    const TextBlits atStart = scrollAt(t.lastAlone + 1);
    ASSERT_TRUE(atStart.second.has_value()) << "no second text at " << t.lastAlone + 1 << " ms";
    EXPECT_EQ(t.secondAtStart, atStart.second->x);
    EXPECT_EQ(252, atStart.second->y);

    const TextBlits entering = scrollAt(t.secondEnters);
    ASSERT_TRUE(entering.second.has_value());
    EXPECT_EQ(799, entering.second->x) << "at " << t.secondEnters << " ms";
    EXPECT_EQ(800, scrollAt(t.secondEnters - 1).second->x);

    // One period later the pair comes round again at the same distance.
    const TextBlits later = scrollAt(t.secondEnters + 393216);
    ASSERT_TRUE(later.second.has_value());
    EXPECT_EQ(799, later.second->x);

    // The gate is an unsigned comparison: read as signed, these would be
    // negative and the second text would vanish after 24.8 days.
    for (Uint32 ticks : {0x7FFFFFFFu, 0x80000000u, 0x80000001u, 0xFFFFFFFFu}) {
        EXPECT_TRUE(scrollAt(ticks).second.has_value()) << "no second text at " << ticks << " ms";
    }
}

TEST_F(SceneTest, EachPositionReadsTheClockAfreshAndTheGateUsesTheFirstReading)
{
    std::vector<Uint32> readings = {timing().lastAlone, 6, 12, 18};
    size_t next = 0;
    seams::clock = [&] { return readings.at(std::min(next++, readings.size() - 1)); };
    seams::record = true;
    scene->drawScroller(getScreen());
    EXPECT_EQ(2u, next) << "clock readings for a frame before the second text starts";
    ASSERT_EQ(1u, seams::calls.size());
    EXPECT_EQ(800 - 1, seams::calls[0].dstRect.x);

    readings = {timing().lastAlone + 1, 6, 12};
    next = 0;
    seams::calls.clear();
    scene->drawScroller(getScreen());
    EXPECT_EQ(3u, next);
    ASSERT_EQ(2u, seams::calls.size());
    EXPECT_EQ(799, seams::calls[0].dstRect.x);
    EXPECT_EQ(static_cast<Sint16>(798 + timing().offset), seams::calls[1].dstRect.x);
}

TEST_F(SceneTest, TextsAreSolidNearWhiteOnATransparentBackground)
{
    const std::vector<SDL_Surface*> texts = madeSurfaces("render");
    ASSERT_EQ(2u, texts.size());
    for (SDL_Surface* text : texts) {
        ASSERT_NE(nullptr, text);
        ASSERT_EQ(8, text->format->BitsPerPixel) << "solid text is a two-colour palette picture";
        const SDL_Color ink = text->format->palette->colors[1];
        EXPECT_EQ(250, ink.r);
        EXPECT_EQ(250, ink.g);
        EXPECT_EQ(250, ink.b);
        EXPECT_EQ(Uint32(SDL_SRCCOLORKEY), text->flags & SDL_SRCCOLORKEY);
        EXPECT_EQ(0u, text->format->colorkey);
    }
}

TEST_F(SceneTest, BarsAreFiveGreyRowsAcrossTheScreenAt125And475)
{
    SDL_Surface* screen = getScreen();
    const Uint32 background = SDL_MapRGB(screen->format, 1, 2, 3);
    const Uint32 grey = SDL_MapRGB(screen->format, 170, 170, 170);
    SDL_FillRect(screen, nullptr, background);
    scene->drawGuideBars(screen);
    const Uint16* pixels = static_cast<const Uint16*>(screen->pixels);
    for (int y = 0; y < screen->h; ++y) {
        const bool inBar = (y >= 125 && y < 130) || (y >= 475 && y < 480);
        for (int x : {0, 1, 400, 798, 799}) {
            const Uint32 got = pixels[y * screen->pitch / 2 + x];
            ASSERT_EQ(inBar ? grey : background, got) << "pixel (" << x << ", " << y << ")";
        }
    }
}

TEST_F(SceneTest, FrameDrawsTextsThenPanesThenBars)
{
    // A scene of its own, so the panes stand where the constructor put them.
    seams::record = true;
    auto fresh = std::make_unique<ScrollScene>();
    seams::record = false;
    SDL_Surface* work = nullptr;
    std::vector<SDL_Surface*> texts;
    for (const seams::Call& call : seams::calls) {
        if (call.name == "create" && work == nullptr) {
            work = call.src;
        } else if (call.name == "render") {
            texts.push_back(call.src);
        }
    }
    ASSERT_NE(nullptr, work);
    ASSERT_EQ(2u, texts.size());

    // Each reading of the clock goes into the record, to show where each pane
    // moves: a pane's refraction reads it before its square comes back, its
    // move after its picture.
    seams::clock = [] {
        if (seams::record) {
            seams::Call reading;
            reading.name = "clock";
            seams::calls.push_back(reading);
        }
        return Uint32(100000);
    };
    SDL_Surface* const screen = getScreen();
    auto describe = [&](const seams::Call& call) -> std::string {
        const std::string at = " at (" + std::to_string(call.dstRect.x) + ", " + std::to_string(call.dstRect.y) + ")";
        if (call.name == "clock") {
            return "clock";
        }
        if (call.dst != screen) {
            return ""; // the refraction's own work
        }
        if (call.name == "blit" && call.src == texts[0]) {
            return "first text";
        }
        if (call.name == "blit" && call.src == texts[1]) {
            return "second text";
        }
        if (call.name == "blit" && call.src == work && !call.hasSrcRect) {
            return "refracted square" + at;
        }
        if (call.name == "blit" && call.src != nullptr && (call.src->flags & SDL_SRCALPHA) != 0 && !call.hasSrcRect) {
            return "pane" + at;
        }
        if (call.name == "fill" && !call.wholeSurface) {
            return "bar" + at + " " + std::to_string(call.dstRect.w) + "x" + std::to_string(call.dstRect.h);
        }
        return call.name + " of something else onto the screen" + at;
    };
    auto readings = [](int count) { return std::to_string(count) + " clock readings"; };
    const SDL_Rect starts[] = {{-170, 150, 0, 0}, {-400, 250, 0, 0}, {-630, 200, 0, 0}};

    // The first frame moves each pane right after drawing it (the clock is well
    // past the last move); the second, at the same tick count, shows each one
    // step further on.
    for (int frame = 0; frame < 2; ++frame) {
        seams::calls.clear();
        seams::record = true;
        fresh->drawFrame(screen);
        seams::record = false;
        // Runs of clock readings after the texts become one entry with their count.
        std::vector<std::string> order;
        int clockRun = 0;
        for (const seams::Call& call : seams::calls) {
            const std::string what = describe(call);
            if (what == "clock") {
                clockRun += order.size() >= 2 ? 1 : 0; // the scroller's own readings are tested above
                continue;
            }
            if (what.empty()) {
                continue;
            }
            if (clockRun > 0) {
                order.push_back(readings(clockRun));
                clockRun = 0;
            }
            order.push_back(what);
        }
        // The readings of one refraction, before the first square, and of one
        // move, after the last pane; between two panes come one of each.
        auto countAt = [&](size_t index) {
            return index < order.size() && order[index].find(" clock readings") != std::string::npos ? std::stoi(order[index]) : 0;
        };
        const int refraction = countAt(2);
        const int move = countAt(order.size() - 3);
        EXPECT_GT(move, 0) << "frame " << frame + 1 << ": no clock reading after the last pane, so no move";
        std::vector<std::string> expected = {"first text", "second text"};
        for (int p = 0; p < 3; ++p) {
            const int before = (p == 0 ? 0 : move) + refraction;
            if (before > 0) {
                expected.push_back(readings(before));
            }
            const int x = starts[p].x + frame;
            const std::string at = " at (" + std::to_string(x) + ", " + std::to_string(starts[p].y + frame) + ")";
            // A square wholly left of the screen would be cut away whole: it is not made at all.
            if (x + 120 > 0) {
                expected.push_back("refracted square" + at);
            }
            expected.push_back("pane" + at);
        }
        expected.insert(expected.end(), {readings(move), "bar at (0, 125) 800x5", "bar at (0, 475) 800x5"});
        EXPECT_EQ(expected, order) << "frame " << frame + 1;
    }
}

TEST(SceneLifeTest, BuildsInOrderAndFreesItsSurfacesOnceThenThePanesLastFirst)
{
    seams::reset();
    ASSERT_TRUE(initMedia("scene test", 800, 600, 16, 0, 0));
    seams::record = true;
    auto scene = std::make_unique<ScrollScene>();
    const std::vector<std::string> loads(seams::lifecycle.begin() + 4, seams::lifecycle.end());
    const std::vector<std::string> expectedLoads = {"TTF_OpenFont res/bigFont.ttf 60", "IMG_Load res/glass.dat",
                                                    "SDL_FreeSurface", "IMG_Load res/glass2.dat",
                                                    "SDL_FreeSurface", "IMG_Load res/glass3.dat",
                                                    "SDL_FreeSurface"};
    EXPECT_EQ(expectedLoads, loads);

    std::vector<SDL_Surface*> made;
    for (const seams::Call& call : seams::calls) {
        if (call.name == "create" || call.name == "render") {
            made.push_back(call.src);
        }
    }
    ASSERT_EQ(3u, made.size()) << "the work surface and two texts";
    EXPECT_EQ(120, made[0]->w);
    EXPECT_EQ(16, made[0]->format->BitsPerPixel);
    EXPECT_EQ(0u, made[0]->flags & (SDL_SRCCOLORKEY | SDL_SRCALPHA));

    // The pane pictures, in drawing order, as a frame shows them.
    seams::calls.clear();
    scene->drawFrame(getScreen());
    std::vector<SDL_Surface*> pictures;
    for (const seams::Call& call : seams::calls) {
        if (call.name == "blit" && call.src != nullptr && (call.src->flags & SDL_SRCALPHA)) {
            pictures.push_back(call.src);
        }
    }
    ASSERT_EQ(3u, pictures.size());
    for (size_t i = 0; i < pictures.size(); ++i) {
        EXPECT_EQ(175, pictures[i]->format->alpha) << "pane " << i + 1 << ": expected alpha 175";
    }

    seams::calls.clear();
    scene.reset();
    std::vector<SDL_Surface*> freed;
    for (const seams::Call& call : seams::calls) {
        if (call.name == "free") {
            freed.push_back(call.src);
        }
    }
    const std::vector<SDL_Surface*> expected = {made[0], made[1], made[2], pictures[2], pictures[1], pictures[0]};
    EXPECT_EQ(expected, freed);
    shutdownMedia();
}

} // namespace
