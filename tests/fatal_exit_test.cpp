// A fatal error stops the audio device before the process ends: the line is
// written, the device is closed, and only then does exit run its handlers.
// Each case runs in a child process that, like the program, has the media
// started; a handler the child registers reports at exit whether the mixer
// still has the device open.
#include "seams.h"
#include "toolkit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void reportAudioAtExit()
{
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    std::fprintf(stderr, "audio open at exit: %d\n", Mix_QuerySpec(&frequency, &format, &channels));
}

// A surface that must be locked, made so by a pixel offset.
void lockALockableSurface()
{
    SDL_Surface* surface = SDL_CreateRGBSurface(SDL_SWSURFACE, 3, 2, 16, 0, 0, 0, 0);
    surface->offset = 2;
    seams::fail.lock = true;
    lockSurface(surface);
}

struct FatalCase {
    const char* name;
    void (*run)();
    const char* line;
};

void PrintTo(const FatalCase& c, std::ostream* out) { *out << c.name; }

class FatalExitTest : public testing::TestWithParam<FatalCase> {
protected:
    void SetUp() override { seams::reset(); }
};

TEST_P(FatalExitTest, WritesItsLineThenClosesTheAudioDeviceThenExitsWithOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const FatalCase& c = GetParam();
    EXPECT_EXIT(
        {
            if (!initMedia("fatal exit", 64, 48, 16, 0, 0)) {
                std::exit(3);
            }
            std::atexit(reportAudioAtExit);
            c.run();
        },
        testing::ExitedWithCode(1), testing::Eq(std::string(c.line) + "\naudio open at exit: 0\n"))
        << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    EachFatalError, FatalExitTest,
    testing::Values(FatalCase{"font", [] { loadFont("res/missing.ttf", 12); }, "Font load failed! : res/missing.ttf"},
                    FatalCase{"sound", [] { loadSound("res/missing.wav"); }, "Soundfx load error! File: res/missing.wav"},
                    FatalCase{"music", [] { loadMusic("res/missing.dat"); }, "Music load error! File: res/missing.dat"},
                    FatalCase{"image", [] { loadImage("res/missing.dat"); }, "Image load error!  File: res/missing.dat"},
                    FatalCase{"keyed image", [] { loadKeyedImage("res/missing.dat", 0, 0, 0); },
                              "Image load error!  File: res/missing.dat"},
                    FatalCase{"surface lock", lockALockableSurface, "injected lock failure"}));

} // namespace
