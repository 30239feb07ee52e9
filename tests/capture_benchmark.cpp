// How many frames the capture makes per second of processor time, by the PNG
// route (--frames) and the raw route (--raw), now and the way it was done
// before (each pixel widened by the rule on its own, libpng at its default
// level and filters, everything on one thread); and how long the scaler
// takes a frame for --size, now and pixel by pixel by its rule as before. A measurement to read, not a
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

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

Uint32 benchmarkTicks = 0;

double processorSeconds()
{
    timespec now = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// This thread's own processor time: a shared machine's other work counts less than on a wall clock.
double threadSeconds()
{
    timespec now = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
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

// Milliseconds a frame for the scaler at one size, the median of many runs,
// by the rule one pixel at a time (the way it was done before) or the fast way.
double scalerMs(const RgbImage& frame, const OutputSize& size, Way way)
{
    const FrameScaler scaler(kScreenWidth, kScreenHeight, size);
    RgbImage out;
    std::vector<double> times;
    for (int run = 0; run < 21; ++run) {
        const double began = threadSeconds();
        if (way == Way::Now) {
            scaler.scale(frame, out);
        } else {
            scaler.scaleByRule(frame, out);
        }
        times.push_back((threadSeconds() - began) * 1000);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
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

    // The scaler on a frame of the show at 80 s (both texts, the three panes).
    RgbImage frame;
    {
        ScrollScene scene;
        FrameSpan span;
        span.startMs = 80000;
        span.durationMs = 1;
        playSpan(
            scene, getScreen(), span, [](Uint32 ticks) { benchmarkTicks = ticks; }, [](long long) { return true; },
            [&](long long, SDL_Surface* drawn) {
                surfaceToRgb(drawn, frame);
                return true;
            },
            PaneSpeed::Live);
    }
    std::puts("the scaler, milliseconds of processor time a frame (median of 21), the same bytes both ways:");
    const struct {
        const char* name;
        OutputSize size;
    } sizes[] = {{"1080p", {1920, 1080, 1440, 1080}}, {"1440p", {2560, 1440, 1920, 1440}}, {"2160p", {3840, 2160, 2880, 2160}}};
    for (const auto& s : sizes) {
        const double before = scalerMs(frame, s.size, Way::Before);
        const double now = scalerMs(frame, s.size, Way::Now);
        std::printf("  %-6s now %6.2f   before %6.2f (pixel by pixel)   %.1f times faster\n", s.name, now, before, before / now);
    }
    close(devNull);
    std::filesystem::remove_all(folder);
    shutdownMedia();
    return 0;
}
