// The real program's frame rate in a window: the demo's own start-up and
// frame (clear, drawFrame, flip) on whatever display SDL opens, flat out for
// a span of wall-clock time after the panes have come in, then the frames a
// second. The same source builds for Linux and for Windows, so the two can be
// compared on one display (the Windows one under Wine):
//   cd build && SDL_AUDIODRIVER=dummy ./frame_rate [SECONDS]
//   cd build-windows && SDL_AUDIODRIVER=dummy wine frame_rate.exe [SECONDS]
// A program to run, not a test: it measures, it does not judge.
#include "scroll_scene.h"
#include "show.h"
#include "toolkit.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    if (!initMedia(kCaption, kScreenWidth, kScreenHeight, kScreenDepth, 0, SDL_HWSURFACE | SDL_DOUBLEBUF)) {
        return 1;
    }
    SDL_Surface* screen = getScreen();
    int frames = 0;
    {
        ScrollScene scene;
        // The three panes are all in view from about 9 s of the show's clock on.
        constexpr Uint32 kPanesIn = 9000;
        using Clock = std::chrono::steady_clock;
        Clock::time_point start;
        bool measuring = false;
        for (;;) {
            SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0));
            SDL_Event event;
            while (SDL_PollEvent(&event) != 0) {
            }
            scene.drawFrame(screen);
            SDL_Flip(screen);
            if (!measuring && SDL_GetTicks() >= kPanesIn) {
                measuring = true;
                start = Clock::now();
                frames = 0;
            } else if (measuring) {
                ++frames;
                const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
                if (elapsed >= seconds) {
                    std::printf("%d frames in %.2f s: %.1f frames a second, %.2f ms a frame\n", frames, elapsed,
                                frames / elapsed, 1000.0 * elapsed / frames);
                    break;
                }
            }
        }
    }
    shutdownMedia();
    return 0;
}
