// What the glass costs: whole frames as the scene builds them (clear, both
// texts, each pane's ripple, picture and move, the bars), with the three
// panes off screen and in view, by the direct pass and by the block copies
// it replaces, and the frame with the panes taken apart. Prints how much
// longer a frame with the three panes takes than one without: the demo
// stays light only while that ratio is small.
//
// Build it optimised and run it from the build folder (it reads res/):
//   cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON
//   cmake --build build-bench -j2 --target frame_benchmark
//   cd build-bench && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy tests/frame_benchmark --benchmark_repetitions=9
//
// The clock is the benchmark's own: each frame is a given number of
// milliseconds after the one before, 17 as at 60 frames a second (a new
// ripple phase every frame, so a new block map) or 2 as the native loop
// draws (frames in one 5 ms phase share their map). The scene's own panes
// are private and slide in on the real clock, so the frames are put
// together from the same public steps drawFrame takes, with panes of the
// scene's pictures put where each benchmark needs them.
#include "refraction.h"
#include "scroll_scene.h"
#include "toolkit.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
Uint32 benchmarkTicks = 100000;
} // namespace

extern "C" Uint32 __wrap_SDL_GetTicks(void) { return benchmarkTicks; }

namespace {

ScrollScene* scene = nullptr;

struct Place {
    const char* path;
    int x, y;
};
// Where a frame of the demo's first second has them.
constexpr Place kOffScreen[] = {
    {"res/glass.dat", -170, 150},
    {"res/glass2.dat", -400, 250},
    {"res/glass3.dat", -630, 200},
};
// One partly off the left edge, two overlapping in the middle.
constexpr Place kInView[] = {
    {"res/glass.dat", -50, 150},
    {"res/glass2.dat", 340, 250},
    {"res/glass3.dat", 400, 300},
};

void loadPanes(GlassPane (&panes)[3], const Place (&places)[3])
{
    for (int i = 0; i < 3; ++i) {
        panes[i].load(120, 125, 475, places[i].path);
        panes[i].setPosition(places[i].x, places[i].y);
    }
}

void clear(SDL_Surface* screen) { SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0)); }

using Pass = void (ScrollScene::*)(const GlassPane&, SDL_Surface*);

// Clear, both texts, each pane's pass and move, the bars: drawFrame's work,
// each pane first put back where the benchmark has it.
void wholeFrames(benchmark::State& state, const Place (&places)[3], Pass pass)
{
    SDL_Surface* screen = getScreen();
    GlassPane panes[3];
    loadPanes(panes, places);
    const Uint32 msPerFrame = static_cast<Uint32>(state.range(0));
    for (auto _ : state) {
        benchmarkTicks += msPerFrame;
        clear(screen);
        scene->drawScroller(screen);
        for (int i = 0; i < 3; ++i) {
            panes[i].setPosition(places[i].x, places[i].y);
            (scene->*pass)(panes[i], screen);
            panes[i].move();
        }
        scene->drawGuideBars(screen);
        benchmark::ClobberMemory();
    }
}

void BM_FrameWithPanesOffScreen(benchmark::State& state) { wholeFrames(state, kOffScreen, &ScrollScene::refractPane); }
BENCHMARK(BM_FrameWithPanesOffScreen)->Arg(17)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_FrameWithPanesInView(benchmark::State& state) { wholeFrames(state, kInView, &ScrollScene::refractPane); }
BENCHMARK(BM_FrameWithPanesInView)->Arg(17)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_FrameWithPanesInViewByBlocks(benchmark::State& state) { wholeFrames(state, kInView, &ScrollScene::refractPaneByBlocks); }
BENCHMARK(BM_FrameWithPanesInViewByBlocks)->Arg(17)->Unit(benchmark::kMillisecond);

// --- The frame with the panes in view, taken apart (a new phase every frame) ---

// The screen as the frame has it when each part starts, then the part alone.
template <typename Part>
void framePart(benchmark::State& state, Part part)
{
    SDL_Surface* screen = getScreen();
    GlassPane panes[3];
    loadPanes(panes, kInView);
    clear(screen);
    scene->drawScroller(screen);
    for (auto _ : state) {
        benchmarkTicks += 17;
        part(screen, panes);
        benchmark::ClobberMemory();
    }
}

void BM_PartClear(benchmark::State& state)
{
    framePart(state, [](SDL_Surface* screen, GlassPane(&)[3]) { clear(screen); });
}
BENCHMARK(BM_PartClear)->Unit(benchmark::kMillisecond);

void BM_PartTexts(benchmark::State& state)
{
    framePart(state, [](SDL_Surface* screen, GlassPane(&)[3]) { scene->drawScroller(screen); });
}
BENCHMARK(BM_PartTexts)->Unit(benchmark::kMillisecond);

// The rebuilt squares and their copies back to the screen, as refractPane makes them.
void BM_PartRipple(benchmark::State& state)
{
    SDL_Surface* work = SDL_CreateRGBSurface(SDL_HWSURFACE, 120, 120, 16, 0, 0, 0, 0);
    auto map = std::make_unique<RippleMap>();
    std::vector<Sint32> table(ScrollScene::kWaveTableSize);
    for (int i = 0; i < ScrollScene::kWaveTableSize; ++i) {
        table[i] = scene->waveEntry(i);
    }
    framePart(state, [&](SDL_Surface* screen, GlassPane(&panes)[3]) {
        const Uint32 phase = benchmarkTicks / kMsPerPhaseStep % ScrollScene::kWaveHalf;
        for (const GlassPane& pane : panes) {
            const SDL_Rect at = pane.getPosition();
            rebuildSquare(screen, work, at.x, at.y, 120, phase, table.data(), ScrollScene::kWaveHalf, 0, *map);
            blit(at.x, at.y, work, screen);
        }
    });
    SDL_FreeSurface(work);
}
BENCHMARK(BM_PartRipple)->Unit(benchmark::kMillisecond);

// The panes' own translucent pictures: SDL's blended blits.
void BM_PartPaneBlits(benchmark::State& state)
{
    framePart(state, [](SDL_Surface* screen, GlassPane(&panes)[3]) {
        for (const GlassPane& pane : panes) {
            pane.draw(screen);
        }
    });
}
BENCHMARK(BM_PartPaneBlits)->Unit(benchmark::kMillisecond);

void BM_PartBars(benchmark::State& state)
{
    framePart(state, [](SDL_Surface* screen, GlassPane(&)[3]) { scene->drawGuideBars(screen); });
}
BENCHMARK(BM_PartBars)->Unit(benchmark::kMillisecond);

// The console table as usual, keeping each benchmark's processor time per
// iteration of every repetition for the summary, which takes their median:
// on a shared machine the wall clock also counts the time other programs took.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, std::vector<double>> msPerIteration;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                const double ms = run.cpu_accumulated_time * 1000.0 / static_cast<double>(run.iterations);
                msPerIteration[run.run_name.str()].push_back(ms);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void printSummary(const std::map<std::string, std::vector<double>>& runs)
{
    const auto find = [&](const char* name) {
        const auto at = runs.find(name);
        return at == runs.end() ? 0.0 : median(at->second);
    };
    std::printf("\nprocessor time per frame, median of %zu repetitions\n", runs.empty() ? 0 : runs.begin()->second.size());
    for (const char* msPerFrame : {"17", "2"}) {
        const double without = find((std::string("BM_FrameWithPanesOffScreen/") + msPerFrame).c_str());
        const double with = find((std::string("BM_FrameWithPanesInView/") + msPerFrame).c_str());
        if (without <= 0.0 || with <= 0.0) {
            continue; // a filter left one out: nothing to compare
        }
        std::printf("frames %s ms apart: panes off screen %.3f ms, three in view %.3f ms, ratio %.2f\n", msPerFrame, without, with, with / without);
        if (std::strcmp(msPerFrame, "17") == 0) {
            const double blocks = find("BM_FrameWithPanesInViewByBlocks/17");
            if (blocks > 0.0) {
                std::printf("  by block copies: three in view %.3f ms, ratio %.2f\n", blocks, blocks / without);
            }
        }
    }
    const char* const parts[][2] = {{"BM_PartClear", "clear"}, {"BM_PartTexts", "texts"}, {"BM_PartRipple", "ripple (rebuild and copy back)"}, {"BM_PartPaneBlits", "the panes' blended blits"}, {"BM_PartBars", "bars"}};
    double sum = 0.0;
    std::printf("the frame with three panes in view, frames 17 ms apart, by part:\n");
    for (const auto& part : parts) {
        const double ms = find(part[0]);
        if (ms > 0.0) {
            std::printf("  %-32s %.3f ms\n", part[1], ms);
            sum += ms;
        }
    }
    std::printf("  %-32s %.3f ms\n", "sum of the parts", sum);
    if (std::strcmp(GLASS_BUILD_TYPE, "Release") != 0) {
        std::printf("(built as '%s', not Release: these figures say little)\n", GLASS_BUILD_TYPE);
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!initMedia("frame benchmark", 800, 600, 16, 0, 0)) {
        std::fprintf(stderr, "the display could not be opened\n");
        return 1;
    }
    scene = new ScrollScene;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printSummary(reporter.msPerIteration);
    delete scene;
    shutdownMedia();
    return 0;
}
