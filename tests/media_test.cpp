// Start-up, loaders, blits, fills and alpha of the media toolkit.
#include "sdl_library.h"
#include "seams.h"
#include "toolkit.h"

#include <gtest/gtest.h>

#include <SDL/SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

// The flags the toolkit last asked for colour keys and surface alpha with:
// the classic library keeps SDL_RLEACCELOK in the surface's flags, while
// sdl12-compat hands the request to SDL 2 and leaves the 1.2 flags without
// it, so the request itself is what both libraries can be checked by.
namespace {
// Written only by the wrappers below; each test reads it right after the toolkit call it checks.
Uint32 colourKeyFlags = 0;
Uint32 alphaFlags = 0;
} // namespace

extern "C" {
// These follow the linker's --wrap naming: calls to SDL_SetColorKey and SDL_SetAlpha land in the
// __wrap_ functions, and __real_ reaches the library's own.
int __real_SDL_SetColorKey(SDL_Surface* surface, Uint32 flag, Uint32 key);
int __real_SDL_SetAlpha(SDL_Surface* surface, Uint32 flag, Uint8 alpha);

// While seams::insideLibrary() is true the flag is not recorded, so calls made inside the library
// do not overwrite the toolkit's request.
int __wrap_SDL_SetColorKey(SDL_Surface* surface, Uint32 flag, Uint32 key)
{
    if (!seams::insideLibrary()) {
        colourKeyFlags = flag;
    }
    // The call is passed on unchanged and the library's result returned.
    return __real_SDL_SetColorKey(surface, flag, key);
}

int __wrap_SDL_SetAlpha(SDL_Surface* surface, Uint32 flag, Uint8 alpha)
{
    if (!seams::insideLibrary()) {
        alphaFlags = flag;
    }
    return __real_SDL_SetAlpha(surface, flag, alpha);
}
}

namespace {

const std::string kCaption = "toolkit test";

std::string joined(const std::vector<std::string>& list)
{
    std::string text;
    for (const std::string& item : list) {
        text += "[" + item + "] ";
    }
    return text;
}

// Stops whatever a (possibly failed) start left running.
void stopEverything()
{
    // Audio, then fonts, then SDL; called even when some of them never started.
    Mix_CloseAudio();
    TTF_Quit();
    SDL_Quit();
}

std::string stateText()
{
    // The text these death tests compare against exactly, e.g. "no screen, 0 x 0 x 0, user value
    // 0" before any start.
    return std::string(getScreen() == nullptr ? "no screen" : "a screen") + ", " + std::to_string(getScreenWidth()) + " x " + std::to_string(getScreenHeight()) + " x " + std::to_string(getScreenDepth()) + ", user value " + std::to_string(getUserValue());
}

// MediaState as the process starts is only to be seen in a process of its own,
// so this runs in a fresh copy of the test program, whatever ran before here.
TEST(MediaStartTest, AccessorsBeforeStartThenFailedSdlInitKeepsRequestedGeometry)
{
    // The threadsafe style runs the test again in a fresh copy of the program, so the accessors
    // show the state a new process begins with.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The whole of stderr must match; after the failed SDL_Init, the requested 640 x 480 x 8 and
    // the user value 77 are kept although no screen exists.
    EXPECT_EXIT(
        {
            seams::reset();
            std::fprintf(stderr, "before start: %s\n", stateText().c_str());
            seams::fail.sdlInit = true;
            const bool started = initMedia(kCaption, 640, 480, 8, 77, 0);
            std::fprintf(stderr, "after a failed SDL_Init: %s, %s, calls %s\n", started ? "started" : "not started",
                         stateText().c_str(), joined(seams::lifecycle).c_str());
            std::exit(0);
        },
        testing::ExitedWithCode(0),
        testing::Eq("before start: no screen, 0 x 0 x 0, user value 0\n"
                    "injected SDL_Init failure\n"
                    "after a failed SDL_Init: not started, no screen, 640 x 480 x 8, user value 77, calls [SDL_Init] \n"));
}

struct FailedStep {
    const char* name;
    // Pointer to the member of seams::Faults that this case switches on.
    bool seams::Faults::*fault;
    const char* message;
    bool screenOpen;
    std::vector<std::string> calls; // library start calls made, in order
};

class FailedStartTest : public testing::TestWithParam<FailedStep> {
protected:
    void SetUp() override { seams::reset(); }
    // Each case leaves part of the start running, and TearDown stops it.
    void TearDown() override { stopEverything(); }
};

TEST_P(FailedStartTest, WritesOneLineReturnsFalseAndUndoesNothing)
{
    const FailedStep& step = GetParam();
    // Turns on only the flag this case names, through the pointer to member.
    seams::fail.*step.fault = true;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(initMedia(kCaption, 800, 600, 16, 0, 0));
    EXPECT_EQ(std::string(step.message) + "\n", testing::internal::GetCapturedStderr());
    // Only the failed mode set leaves no screen; the later failures keep the display open.
    EXPECT_EQ(step.screenOpen, getScreen() != nullptr);
    EXPECT_EQ(step.calls, seams::lifecycle) << "got " << joined(seams::lifecycle);
    // The requested depth is kept even when the start fails.
    EXPECT_EQ(16, getScreenDepth());
    if (step.screenOpen) {
        EXPECT_NE(0u, SDL_WasInit(SDL_INIT_VIDEO)) << "the display was closed after the failure";
    }
}

// The start below passes 0 as the flags, and the call records them as given.
const char* const kModeCall = "SDL_SetVideoMode 800x600x16 flags 0";
const char* const kAudioCall = "Mix_OpenAudio 22050 32784 2 2048";

INSTANTIATE_TEST_SUITE_P(
    EachStep, FailedStartTest,
    testing::Values(
        FailedStep{"ModeSet", &seams::Faults::setVideoMode, "injected SDL_SetVideoMode failure", false, {"SDL_Init", kModeCall}},
        FailedStep{"Audio", &seams::Faults::openAudio, "injected Mix_OpenAudio failure", true, {"SDL_Init", kModeCall, kAudioCall}},
        FailedStep{"Fonts", &seams::Faults::ttfInit, "injected TTF_Init failure", true, {"SDL_Init", kModeCall, kAudioCall, "TTF_Init"}}),
    [](const testing::TestParamInfo<FailedStep>& info) { return std::string(info.param.name); });

// Every test here begins with media started at 320 x 200 x 16 and user value 5.
class StartedMediaTest : public testing::Test {
protected:
    void SetUp() override
    {
        seams::reset();
        ASSERT_TRUE(initMedia(kCaption, 320, 200, 16, 5, 0));
    }
    void TearDown() override
    {
        seams::reset();
        shutdownMedia();
    }

    // A small surface in the display's format holding one colour.
    static SDL_Surface* solid(int w, int h, Uint8 r, Uint8 g, Uint8 b)
    {
        // Fixed 16-bit masks with no alpha mask, so pixelAt can read each pixel as one Uint16.
        SDL_Surface* made = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 16, 0xF800, 0x07E0, 0x001F, 0);
        SDL_FillRect(made, nullptr, SDL_MapRGB(made->format, r, g, b));
        return made;
    }

    static Uint16 pixelAt(SDL_Surface* surface, int x, int y)
    {
        // pitch counts bytes and may include row padding, so rows are found through pitch / 2
        // rather than w.
        return static_cast<Uint16*>(surface->pixels)[y * surface->pitch / 2 + x];
    }
};

TEST_F(StartedMediaTest, StartsInOrderAndSetsTheCaption)
{
    // The fixture has already started media; it is stopped and the record cleared so that a fresh
    // start is recorded.
    stopEverything();
    seams::reset();
    // SDL_SWSURFACE is 0 in SDL 1.2, so the mode call records flags 0.
    ASSERT_TRUE(initMedia(kCaption, 320, 200, 16, 5, SDL_SWSURFACE));
    const std::vector<std::string> expected = {"SDL_Init", "SDL_SetVideoMode 320x200x16 flags 0",
                                               kAudioCall, "TTF_Init"};
    EXPECT_EQ(expected, seams::lifecycle) << "got " << joined(seams::lifecycle);
    EXPECT_EQ(Uint32(SDL_INIT_EVERYTHING), seams::initFlags)
        << "expected SDL_Init to start every subsystem (joysticks too), got flags 0x" << std::hex << seams::initFlags;
    char* title = nullptr;
    char* icon = nullptr;
    SDL_WM_GetCaption(&title, &icon);
    // A null title is turned into text so the comparison never builds a string from a null
    // pointer.
    EXPECT_EQ(kCaption, title == nullptr ? "(null)" : title);
    EXPECT_EQ(nullptr, icon);
    EXPECT_EQ(5, getUserValue());
}

TEST_F(StartedMediaTest, GrantedDepthDoesNotChangeTheRequestedOne)
{
    stopEverything();
    seams::reset();
    seams::grantedDepth = 32;
    ASSERT_TRUE(initMedia(kCaption, 320, 200, 16, 0, 0));
    EXPECT_EQ(32, getScreen()->format->BitsPerPixel);
    // getScreenDepth keeps the requested 16 even though the granted screen is 32 bits per pixel.
    EXPECT_EQ(16, getScreenDepth());
}

TEST_F(StartedMediaTest, ShutdownStopsTheLibrariesInOrder)
{
    // Clears the fixture's start-up calls so that only the shutdown is recorded.
    seams::reset();
    shutdownMedia();
    const std::vector<std::string> expected = {"SDL_FreeSurface", "Mix_CloseAudio", "TTF_Quit", "SDL_Quit"};
    EXPECT_EQ(expected, seams::lifecycle) << "got " << joined(seams::lifecycle);
    EXPECT_EQ(0u, SDL_WasInit(SDL_INIT_EVERYTHING));
    // Media is started again so that TearDown's shutdownMedia has something to stop.
    ASSERT_TRUE(initMedia(kCaption, 320, 200, 16, 5, 0)); // for TearDown
}

TEST_F(StartedMediaTest, ShutdownToMenuReturnsWhenTheMenuIsMissing)
{
    struct stat info;
    // The test covers only the case where that path is absent.
    if (stat("/usr/gp2x/gp2xmenu", &info) == 0) {
        GTEST_SKIP() << "this machine has the handheld's menu program";
    }
    seams::reset();
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    shutdownToMenu();
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    const std::vector<std::string> expected = {"SDL_FreeSurface", "Mix_CloseAudio", "TTF_Quit", "SDL_Quit"};
    EXPECT_EQ(expected, seams::lifecycle) << "got " << joined(seams::lifecycle);
    // Restarted for TearDown, as in the test above.
    ASSERT_TRUE(initMedia(kCaption, 320, 200, 16, 5, 0));
}

TEST(PrintTest, LinesGoToTheirStreamsWithOneNewline)
{
    testing::internal::CaptureStderr();
    // An empty message still gets its newline.
    printError("");
    printError("two words");
    EXPECT_EQ("\ntwo words\n", testing::internal::GetCapturedStderr());
    testing::internal::CaptureStdout();
    // The string is 8 bytes long with a NUL at byte 3, and only "cut" is printed, so the line ends
    // at the first NUL.
    printLine(std::string("cut\0here", 8));
    EXPECT_EQ("cut\n", testing::internal::GetCapturedStdout());
}

// --- Loaders ---------------------------------------------------------------

using StartedMediaDeathTest = StartedMediaTest;

struct FatalLoad {
    const char* name;
    void (*load)(const std::string& path);
    const char* literal;
};

class FatalLoadTest : public StartedMediaTest, public testing::WithParamInterface<FatalLoad> {};

TEST_P(FatalLoadTest, MissingFileWritesItsLineAndExitsWithOne)
{
    // The loaders end the process, so each runs in a fresh copy of the program.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const FatalLoad& loader = GetParam();
    // A path with spaces: it must be printed in full after the message.
    const std::string path = "res/no such file.dat";
    EXPECT_EXIT(loader.load(path), testing::ExitedWithCode(1),
                testing::Eq(std::string(loader.literal) + path + "\n"));
}

// Each message is compared character for character, the image messages' double space included.
INSTANTIATE_TEST_SUITE_P(
    EachLoader, FatalLoadTest,
    testing::Values(
        FatalLoad{"Font", [](const std::string& p) { loadFont(p, 12); }, "Font load failed! : "},
        FatalLoad{"Sound", [](const std::string& p) { loadSound(p); }, "Soundfx load error! File: "},
        FatalLoad{"Music", [](const std::string& p) { loadMusic(p); }, "Music load error! File: "},
        FatalLoad{"Image", [](const std::string& p) { loadImage(p); }, "Image load error!  File: "},
        FatalLoad{"KeyedImage", [](const std::string& p) { loadKeyedImage(p, 1, 2, 3); },
                  "Image load error!  File: "}),
    [](const testing::TestParamInfo<FatalLoad>& info) { return std::string(info.param.name); });

class ImageFileTest : public StartedMediaTest {
protected:
    void SetUp() override
    {
        StartedMediaTest::SetUp();
        // Red on blue, odd-sized, so a swapped channel or a lost column shows.
        SDL_Surface* picture = solid(5, 3, 0, 0, 255);
        // A red 2 x 1 corner at the top left of a blue 5 x 3 picture.
        SDL_Rect corner = {0, 0, 2, 1};
        SDL_FillRect(picture, &corner, SDL_MapRGB(picture->format, 255, 0, 0));
        // SDL_SaveBMP returns 0 on success; the file is removed in TearDown.
        ASSERT_EQ(0, SDL_SaveBMP(picture, path.c_str()));
        SDL_FreeSurface(picture);
    }
    void TearDown() override
    {
        std::remove(path.c_str());
        StartedMediaTest::TearDown();
    }
    // testing::TempDir() ends with a path separator, so the name is simply appended.
    const std::string path = testing::TempDir() + "toolkit_picture.bmp";
};

TEST_F(ImageFileTest, KeyedImageGetsItsKeyInTheDisplayFormat)
{
    // Worked number: the red component 511 keeps its low 8 bits, 255, so the key matches the red
    // corner.
    SDL_Surface* image = loadKeyedImage(path, 255 + 256, 0, 0);
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(getScreen()->format->BitsPerPixel, image->format->BitsPerPixel);
    EXPECT_EQ(SDL_MapRGB(image->format, 255, 0, 0), image->format->colorkey);
    EXPECT_EQ(Uint32(SDL_SRCCOLORKEY), image->flags & SDL_SRCCOLORKEY);
    // The request must carry SDL_RLEACCEL; only the classic library shows SDL_RLEACCELOK in the
    // surface's flags.
    EXPECT_EQ(Uint32(SDL_SRCCOLORKEY | SDL_RLEACCEL), colourKeyFlags) << "the key was not asked for with RLE acceleration";
    if (!onSdl12Compat()) {
        EXPECT_EQ(Uint32(SDL_RLEACCELOK), image->flags & SDL_RLEACCELOK) << "RLE acceleration was not asked for";
    }
    // The key makes the red corner transparent and leaves the blue.
    SDL_Surface* target = solid(5, 3, 0, 255, 0);
    blit(0, 0, image, target);
    // The corner was red and is keyed out, so the target's green shows through at (0, 0).
    EXPECT_EQ(SDL_MapRGB(target->format, 0, 255, 0), pixelAt(target, 0, 0));
    // Pixel (4, 2) was blue and is copied.
    EXPECT_EQ(SDL_MapRGB(target->format, 0, 0, 255), pixelAt(target, 4, 2));
    SDL_FreeSurface(target);
    SDL_FreeSurface(image);
}

TEST_F(ImageFileTest, FailedConversionReturnsNullAndOnlyTheKeyedLoaderSaysSo)
{
    // Every conversion to the display format fails from here on.
    seams::fail.displayFormat = true;
    testing::internal::CaptureStderr();
    // The plain loader returns null without a word.
    EXPECT_EQ(nullptr, loadImage(path));
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, loadKeyedImage(path, 0, 0, 0));
    EXPECT_EQ("Image optimization error! File: " + path + "\n", testing::internal::GetCapturedStderr());
}

TEST_F(ImageFileTest, ImageIsConvertedAndTheLoadedCopyFreed)
{
    seams::record = true;
    SDL_Surface* image = loadImage(path);
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(5, image->w);
    EXPECT_EQ(getScreen()->format->Rmask, image->format->Rmask);
    // Recording starts after SetUp, so the only recorded call is the free of the loaded copy.
    ASSERT_EQ(1u, seams::calls.size());
    EXPECT_EQ("free", seams::calls[0].name);
    // The freed surface is the loaded copy, never the converted one that is returned.
    EXPECT_NE(image, seams::calls[0].src);
    SDL_FreeSurface(image);
}

TEST_F(StartedMediaTest, NoJoystickGivesNullAndSilence)
{
    // Where joysticks are plugged in, this stops the test rather than giving a false failure.
    ASSERT_EQ(0, SDL_NumJoysticks()) << "this test needs a machine without joysticks";
    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, openJoystick());
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
}

// --- Blits, fills, alpha ---------------------------------------------------------

TEST_F(StartedMediaTest, PositionsKeepTheirLow16Bits)
{
    struct Case {
        int x, y;
        Sint16 wantX, wantY;
    };
    // Worked numbers for the low 16 bits as Sint16: 65636 gives 100, 40000 gives -25536, -32769
    // gives 32767, 65537 gives 1, -65536 gives 0 and 32768 gives -32768.
    const Case cases[] = {{65636, 3, 100, 3}, {40000, 0, -25536, 0}, {-32769, 65537, 32767, 1}, {-1, -65536, -1, 0}, {32767, 32768, 32767, -32768}};
    SDL_Surface* source = solid(1, 1, 255, 255, 255);
    SDL_Surface* target = solid(8, 8, 0, 0, 0);
    seams::record = true;
    for (const Case& c : cases) {
        seams::calls.clear();
        blit(c.x, c.y, source, target);
        blitPart(c.x, c.y, source, target, nullptr);
        // One recorded blit each from blit and blitPart.
        ASSERT_EQ(2u, seams::calls.size());
        for (const seams::Call& call : seams::calls) {
            EXPECT_EQ(c.wantX, call.dstRect.x) << "x " << c.x;
            EXPECT_EQ(c.wantY, call.dstRect.y) << "y " << c.y;
        }
    }
    SDL_FreeSurface(target);
    SDL_FreeSurface(source);
}

TEST_F(StartedMediaTest, WrappedBlitDrawsWhereTheLow16BitsPoint)
{
    SDL_Surface* dot = solid(1, 1, 255, 255, 255);
    SDL_Surface* screen = getScreen();
    SDL_FillRect(screen, nullptr, 0);
    blit(65636, 7, dot, screen);
    // 65636 wraps to 100, so the dot lands at x 100 and x 99 stays black.
    EXPECT_EQ(SDL_MapRGB(screen->format, 255, 255, 255), pixelAt(screen, 100, 7));
    EXPECT_EQ(0, pixelAt(screen, 99, 7));

    // 40000 is -25536: nowhere on screen.
    SDL_FillRect(screen, nullptr, 0);
    blit(40000, 7, dot, screen);
    for (int x = 0; x < screen->w; ++x) {
        ASSERT_EQ(0, pixelAt(screen, x, 7)) << "pixel drawn at x " << x;
    }
    SDL_FreeSurface(dot);
}

TEST_F(StartedMediaTest, PartBlitCopiesTheCallersRectangleAndLeavesItAlone)
{
    SDL_Surface* source = solid(4, 4, 0, 0, 255);
    SDL_Rect redPart = {1, 1, 2, 1};
    SDL_FillRect(source, &redPart, SDL_MapRGB(source->format, 255, 0, 0));
    SDL_Surface* target = solid(6, 6, 0, 0, 0);
    // From (1, 1), 2 x 2: the top row is the red part and the bottom row is blue.
    SDL_Rect part = {1, 1, 2, 2};
    blitPart(3, 4, source, target, &part);
    // The blit must not change the caller's rectangle.
    EXPECT_EQ(1, part.x);
    EXPECT_EQ(2, part.w);
    // Drawn at (3, 4): red at x 3 and 4 on row 4, blue below them, and black on either side.
    EXPECT_EQ(SDL_MapRGB(target->format, 255, 0, 0), pixelAt(target, 3, 4));
    EXPECT_EQ(SDL_MapRGB(target->format, 255, 0, 0), pixelAt(target, 4, 4));
    EXPECT_EQ(SDL_MapRGB(target->format, 0, 0, 255), pixelAt(target, 4, 5));
    EXPECT_EQ(0, pixelAt(target, 5, 4));
    EXPECT_EQ(0, pixelAt(target, 2, 4));
    SDL_FreeSurface(target);
    SDL_FreeSurface(source);
}

TEST_F(StartedMediaTest, FreeingBlitsFreeTheirSourceEvenWhenNothingIsDrawn)
{
    SDL_Surface* target = solid(4, 4, 0, 0, 0);
    seams::record = true;
    SDL_Surface* wholly = solid(2, 2, 1, 2, 3);
    // x 40000 is -25536, so nothing is drawn, yet the source must still be freed.
    blitFree(40000, 0, wholly, target);
    SDL_Surface* part = solid(2, 2, 1, 2, 3);
    SDL_Rect rect = {0, 0, 1, 1};
    // y -5000 also draws nothing.
    blitPartFree(0, -5000, part, target, &rect);
    SDL_Surface* neverDrawn = solid(2, 2, 1, 2, 3);
    // A failing blit: to no surface at all on the classic library, which
    // refuses it; sdl12-compat crashes on that, so there to a surface held
    // locked, which both libraries refuse.
    SDL_Surface* refusing = nullptr;
    if (onSdl12Compat()) {
        refusing = solid(2, 2, 0, 0, 0);
        SDL_LockSurface(refusing);
    }
    // The blit is refused, but the source is freed all the same.
    blitFree(0, 0, neverDrawn, refusing);
    std::vector<std::string> names;
    std::vector<SDL_Surface*> freed;
    for (const seams::Call& call : seams::calls) {
        if (call.name == "free") {
            freed.push_back(call.src);
        }
    }
    // All three sources are freed, in call order.
    EXPECT_EQ((std::vector<SDL_Surface*>{wholly, part, neverDrawn}), freed);
    if (refusing != nullptr) {
        SDL_UnlockSurface(refusing);
        SDL_FreeSurface(refusing);
    }
    SDL_FreeSurface(target);
}

TEST_F(StartedMediaTest, FillWrapsItsRectangleAndUsesTheLow8BitsOfEachComponent)
{
    struct Case {
        int x, y, w, h, r, g, b;
        SDL_Rect want;
        Uint8 wantR, wantG, wantB;
    };
    // Worked numbers: a width of 65536 gives 0, 70000 gives 4464, a height of -1 gives 65535;
    // components 256, 300 and 511 give 0, 44 and 255; x 65636 gives 100 and y 40000 gives -25536.
    const Case cases[] = {
        {0, 0, 65536, 5, 255, 255, 255, {0, 0, 0, 5}, 255, 255, 255},
        {1, 2, 70000, -1, 256, 300, 511, {1, 2, 4464, 65535}, 0, 44, 255},
        {65636, 40000, 3, 4, 8, 16, 24, {100, -25536, 3, 4}, 8, 16, 24},
    };
    SDL_Surface* target = solid(16, 16, 0, 0, 0);
    seams::record = true;
    for (const Case& c : cases) {
        seams::calls.clear();
        fillRect(target, c.x, c.y, c.w, c.h, c.r, c.g, c.b);
        ASSERT_EQ(1u, seams::calls.size());
        // Checked on the recorded fill request, since most of these rectangles fall outside the 16
        // x 16 target.
        const SDL_Rect& got = seams::calls[0].dstRect;
        EXPECT_EQ(c.want.x, got.x) << "fill at " << c.x;
        EXPECT_EQ(c.want.y, got.y) << "fill at y " << c.y;
        EXPECT_EQ(c.want.w, got.w) << "width " << c.w;
        EXPECT_EQ(c.want.h, got.h) << "height " << c.h;
        EXPECT_EQ(SDL_MapRGB(target->format, c.wantR, c.wantG, c.wantB), seams::calls[0].colour)
            << "colour " << c.r << "," << c.g << "," << c.b;
    }
    // A width of 65536 is a width of 0: nothing changes.
    fillRect(target, 0, 0, 65536, 16, 255, 255, 255);
    EXPECT_EQ(0, pixelAt(target, 0, 0));
    SDL_FreeSurface(target);
}

TEST_F(StartedMediaTest, AlphaKeepsItsLow8BitsAndAsksForRle)
{
    struct Case {
        int alpha;
        Uint8 want;
    };
    // Worked numbers for the low 8 bits: 300 gives 44, 256 gives 0 and -1 gives 255.
    const Case cases[] = {{175, 175}, {300, 44}, {256, 0}, {255, 255}, {-1, 255}};
    for (const Case& c : cases) {
        SDL_Surface* surface = solid(2, 2, 9, 9, 9);
        setAlpha(surface, c.alpha);
        EXPECT_EQ(c.want, surface->format->alpha) << "alpha " << c.alpha;
        EXPECT_EQ(Uint32(SDL_SRCALPHA), surface->flags & SDL_SRCALPHA) << "alpha " << c.alpha;
        // Every alpha request carries SDL_RLEACCEL, as the colour-key request does.
        EXPECT_EQ(Uint32(SDL_SRCALPHA | SDL_RLEACCEL), alphaFlags) << "alpha " << c.alpha;
        if (!onSdl12Compat()) {
            EXPECT_EQ(Uint32(SDL_RLEACCELOK), surface->flags & SDL_RLEACCELOK) << "alpha " << c.alpha;
        }
        SDL_FreeSurface(surface);
    }
}

} // namespace
