// Nothing is allocated per frame: once the scene runs with all three panes
// in view, a thousand frames (clear, drawFrame, flip) make no allocation at
// all, counted in the whole process, SDL's own code included. The seam is
// the allocator itself: this program defines malloc, calloc, realloc and the
// aligned allocators, which count the calls made on the main thread and hand
// them to the C library; under AddressSanitizer, which owns the allocator,
// its allocation hook counts instead. The clock is the test's: 12 ms a frame.
//
// On sdl12-compat the library itself allocates a little inside some blits
// (SDL 2 rebuilding a blit mapping). There the count is split by who called
// the allocator, and only the calls from outside SDL must be none.
#include "scroll_scene.h"
#include "sdl_library.h"
#include "seams.h"
#include "toolkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>

namespace {

thread_local bool countHere = false;
long allocations = 0;
long sdlAllocations = 0; // those of the above that SDL's own code asked for

bool insideSdl(void* caller)
{
    Dl_info info;
    return caller != nullptr && dladdr(caller, &info) != 0 && info.dli_fname != nullptr && std::strstr(info.dli_fname, "libSDL") != nullptr;
}

void countOne(void* caller)
{
    if (countHere) {
        ++allocations;
        if (insideSdl(caller)) {
            ++sdlAllocations;
        }
    }
}

} // namespace

#if defined(__SANITIZE_ADDRESS__)

// AddressSanitizer calls this for every allocation, if the program has one.
extern "C" void __sanitizer_malloc_hook(const volatile void*, size_t)
{
    // Who called is out of reach here: every allocation counts as the program's.
    countOne(nullptr);
}

#else

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);

void* malloc(size_t size)
{
    countOne(__builtin_return_address(0));
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    countOne(__builtin_return_address(0));
    return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size)
{
    countOne(__builtin_return_address(0));
    return __libc_realloc(block, size);
}

void* memalign(size_t alignment, size_t size)
{
    countOne(__builtin_return_address(0));
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size)
{
    countOne(__builtin_return_address(0));
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** block, size_t alignment, size_t size)
{
    countOne(__builtin_return_address(0));
    *block = __libc_memalign(alignment, size);
    return *block != nullptr ? 0 : ENOMEM;
}
}

#endif

namespace {

constexpr Uint32 kMsPerFrame = 12;
// At this clock each pane steps one pixel a frame; the last one starts 630
// pixels left of the screen, so the warm-up takes several hundred frames.
constexpr int kWarmUpStep = 50;
constexpr int kMostWarmUpFrames = 3000;
constexpr int kCountedFrames = 1000;
constexpr int kPaneInView = 1500; // tinted pixels of the least visible pane

class FrameAllocationsTest : public testing::Test {
protected:
    void SetUp() override
    {
        seams::reset();
        seams::clock = [this] { return now; };
        ASSERT_TRUE(initMedia("frame allocations", 800, 600, 16, 0, 0));
        screen = getScreen();
    }
    void TearDown() override { shutdownMedia(); }

    void frame(ScrollScene& scene)
    {
        now += kMsPerFrame;
        SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0));
        scene.drawFrame(screen);
        SDL_Flip(screen);
    }

    // Pixels of blue, violet and green glass on the screen, the smallest of the three counts.
    int leastTintedPixels()
    {
        int blue = 0, violet = 0, green = 0;
        lockSurface(screen);
        for (int y = 0; y < screen->h; ++y) {
            for (int x = 0; x < screen->w; ++x) {
                Uint8 r, g, b;
                SDL_GetRGB(getPixel(screen, x, y), screen->format, &r, &g, &b);
                blue += b > r + 40 && b > g + 10;
                violet += r > g + 30 && b > g + 30;
                green += g > r + 30 && g > b + 20;
            }
        }
        unlockSurface(screen);
        return std::min(blue, std::min(violet, green));
    }

    Uint32 now = 1000;
    SDL_Surface* screen = nullptr;
};

TEST_F(FrameAllocationsTest, TheCounterSeesTheLibrariesAllocations)
{
    countHere = true;
    allocations = 0;
    sdlAllocations = 0;
    SDL_Surface* surface = SDL_CreateRGBSurface(SDL_SWSURFACE, 8, 8, 16, 0, 0, 0, 0);
    countHere = false;
    EXPECT_GT(allocations, 0) << "SDL_CreateRGBSurface allocated nothing that the counter saw";
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(allocations, sdlAllocations) << "the counter took SDL's allocations for the program's";
#endif
    SDL_FreeSurface(surface);
}

TEST_F(FrameAllocationsTest, AThousandFramesWithThePanesInViewAllocateNothing)
{
    ScrollScene scene;
    int warmUp = 0;
    while (leastTintedPixels() <= kPaneInView && warmUp < kMostWarmUpFrames) {
        for (int i = 0; i < kWarmUpStep; ++i) {
            frame(scene);
        }
        warmUp += kWarmUpStep;
    }
    ASSERT_GT(leastTintedPixels(), kPaneInView) << "expected all three panes in view after " << warmUp << " frames";

    countHere = true;
    allocations = 0;
    sdlAllocations = 0;
    for (int i = 0; i < kCountedFrames; ++i) {
        frame(scene);
    }
    countHere = false;
    if (onSdl12Compat()) {
        EXPECT_EQ(0, allocations - sdlAllocations)
            << "allocations outside SDL in " << kCountedFrames << " frames on " << sdlLibraryName();
        std::printf("sdl12-compat allocated %ld times in %d frames\n", sdlAllocations, kCountedFrames);
    } else {
        EXPECT_EQ(0, allocations) << "allocations in " << kCountedFrames << " frames on " << sdlLibraryName();
    }
}

} // namespace
