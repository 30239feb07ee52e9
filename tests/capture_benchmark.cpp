// How many frames the capture makes per second of processor time, by the PNG
// route (--frames) and the raw route (--raw), now and the way it was done
// before (each pixel widened by the rule on its own, libpng at its default
// level and filters, everything on one thread). A measurement to read, not a
// test: build it optimised and run it from the build folder (it reads res/).
//
// Processor time is the whole process's (every thread), so the writer's
// thread, used as the program uses it (for PNG files, not for raw frames),
// can only make the figures worse; it shortens the wall-clock time.
#include "frame_scaler.h"
#include "frame_writer.h"
#include "png_output.h"
#include "show.h"
#include "span_player.h"
#include "toolkit.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

Uint32 benchmarkTicks = 0;

double processorSeconds()
{
    timespec now = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

enum class Route {
    Png,
    Raw,
    DrawOnly
};
enum class Way {
    Before,
    Now
};

// Frames per processor-second of 5 s of the show from 80 s (both texts and
// the three panes in view) at 60 fps.
double measure(Route route, Way way, const std::string& folder, int devNull)
{
    FrameSpan span;
    span.startMs = 80000;
    span.durationMs = 5000;
    span.fps = 60;
    ScrollScene scene;
    SDL_Surface* screen = getScreen();
    const FrameScaler scaler(kScreenWidth, kScreenHeight, OutputSize{});
    FrameTargets targets;
    if (route == Route::Png) {
        targets.framesDir = folder;
    } else if (route == Route::Raw) {
        targets.rawFd = devNull;
    }
    std::FILE* rawStream = fdopen(dup(devNull), "wb");
    RgbImage frame;
    std::string error;
    bool ok = true;
    double began = 0;
    {
        FrameWriter writer(targets, scaler, FrameWriter::worthAThread(targets, scaler));
        const auto take = [&](long long k, SDL_Surface* drawn) {
            if (route == Route::DrawOnly) {
                return true;
            }
            if (way == Way::Now) {
                RgbImage image = writer.take();
                surfaceToRgb(drawn, image);
                return writer.write(k, std::move(image));
            }
            surfaceToRgbByRule(drawn, frame);
            if (route == Route::Png) {
                char name[32];
                std::snprintf(name, sizeof name, "/%06lld.png", k);
                return writePng(folder + name, frame, error, PngEffort::Default);
            }
            return writeRaw(rawStream, frame);
        };
        began = processorSeconds();
        ok = playSpan(
            scene, screen, span, [](Uint32 ticks) { benchmarkTicks = ticks; },
            [](long long) { return true; }, take, PaneSpeed::Live);
        ok = writer.finish() && ok;
    }
    std::fclose(rawStream);
    const double used = processorSeconds() - began;
    if (!ok) {
        std::fprintf(stderr, "the run failed: %s\n", error.c_str());
        std::exit(1);
    }
    return static_cast<double>(span.frameCount()) / used;
}

} // namespace

extern "C" Uint32 __wrap_SDL_GetTicks(void) { return benchmarkTicks; }

int main()
{
#ifndef NDEBUG
    std::puts("note: not an optimised build; the figures mean little");
#endif
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!initMedia(kCaption, kScreenWidth, kScreenHeight, kScreenDepth, 0, SDL_HWSURFACE | SDL_DOUBLEBUF)) {
        return 1;
    }
    char folder[] = "/tmp/capture_benchmark_XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const int devNull = open("/dev/null", O_WRONLY);
    std::puts("frames per second of processor time, 300 frames from 80 s at 60 fps (best of 3):");
    const struct {
        const char* name;
        Route route;
        double reported; // the figure measured before this work began
    } routes[] = {{"PNG route (--frames)", Route::Png, 48}, {"raw route (--raw)", Route::Raw, 290}};
    for (const auto& r : routes) {
        double best[2] = {0, 0};
        for (int run = 0; run < 3; ++run) {
            for (Way way : {Way::Before, Way::Now}) {
                const double rate = measure(r.route, way, folder, devNull);
                double& kept = best[way == Way::Now ? 1 : 0];
                kept = rate > kept ? rate : kept;
            }
        }
        std::printf("  %-22s now %6.0f   before %6.0f (measured here, the old way; %g when first measured)\n", r.name,
                    best[1], best[0], r.reported);
    }
    // The ceiling: the demo's own drawing of each frame, which the capture does not change.
    double drawing = 0;
    for (int run = 0; run < 3; ++run) {
        const double rate = measure(Route::DrawOnly, Way::Now, folder, devNull);
        drawing = rate > drawing ? rate : drawing;
    }
    std::printf("  %-22s %6.0f   (no output: the most any route can reach)\n", "drawing alone", drawing);
    close(devNull);
    std::filesystem::remove_all(folder);
    shutdownMedia();
    return 0;
}
