// What the glass costs: a whole frame with the panes still off screen, and
// the refraction of three panes in view, by the direct pass and by the block
// copies it replaces. Prints the three figures and, for each pass, how much
// longer a frame with the three panes takes than one without: the demo stays
// smooth only while that ratio is small.
//
// Build it optimised and run it from the build folder (it reads res/):
//   cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON
//   cmake --build build-bench -j2 --target frame_benchmark
//   cd build-bench && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy tests/frame_benchmark --benchmark_repetitions=5
//
// The scene's own panes are private and slide in on the real clock, so the
// frames here are put together from the same public steps drawFrame takes,
// with panes of the scene's pictures put where each benchmark needs them.
#include "scroll_scene.h"
#include "toolkit.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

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

// Clear, both texts, each pane's pass and move, the bars: drawFrame's work.
void BM_FrameWithPanesOffScreen(benchmark::State& state)
{
    SDL_Surface* screen = getScreen();
    GlassPane panes[3];
    loadPanes(panes, kOffScreen);
    for (auto _ : state) {
        SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0));
        scene->drawScroller(screen);
        for (int i = 0; i < 3; ++i) {
            // Put back where the frame of the first second has it; the move still costs its clock reads.
            panes[i].setPosition(kOffScreen[i].x, kOffScreen[i].y);
            scene->refractPane(panes[i], screen);
            panes[i].move();
        }
        scene->drawGuideBars(screen);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrameWithPanesOffScreen)->Unit(benchmark::kMillisecond);

void refractThreePanes(benchmark::State& state, void (ScrollScene::*pass)(const GlassPane&, SDL_Surface*))
{
    SDL_Surface* screen = getScreen();
    GlassPane panes[3];
    loadPanes(panes, kInView);
    // Something under the glass to bend.
    scene->drawScroller(screen);
    for (auto _ : state) {
        for (GlassPane& pane : panes) {
            (scene->*pass)(pane, screen);
        }
        benchmark::ClobberMemory();
    }
}

void BM_RefractThreePanesDirect(benchmark::State& state) { refractThreePanes(state, &ScrollScene::refractPane); }
BENCHMARK(BM_RefractThreePanesDirect)->Unit(benchmark::kMillisecond);

void BM_RefractThreePanesByBlocks(benchmark::State& state) { refractThreePanes(state, &ScrollScene::refractPaneByBlocks); }
BENCHMARK(BM_RefractThreePanesByBlocks)->Unit(benchmark::kMillisecond);

// The console table as usual, keeping each benchmark's processor time per
// iteration for the summary (the least of its repetitions): on a shared machine the wall clock also counts
// the time other programs took.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> msPerIteration;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                // Of repeated runs the least disturbed one counts.
                const double ms = run.cpu_accumulated_time * 1000.0 / static_cast<double>(run.iterations);
                const auto kept = msPerIteration.find(run.run_name.function_name);
                if (kept == msPerIteration.end() || ms < kept->second) {
                    msPerIteration[run.run_name.function_name] = ms;
                }
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

void printSummary(const std::map<std::string, double>& ms)
{
    const auto find = [&](const char* name) {
        const auto at = ms.find(name);
        return at == ms.end() ? 0.0 : at->second;
    };
    const double without = find("BM_FrameWithPanesOffScreen");
    const double direct = find("BM_RefractThreePanesDirect");
    const double blocks = find("BM_RefractThreePanesByBlocks");
    if (without <= 0.0 || direct <= 0.0 || blocks <= 0.0) {
        return; // a filter left one out: nothing to compare
    }
    std::printf("\nprocessor time per iteration\n");
    std::printf("frame with the panes off screen:              %8.3f ms\n", without);
    std::printf("refraction of three panes in view, direct:    %8.3f ms\n", direct);
    std::printf("refraction of three panes in view, by blocks: %8.3f ms\n", blocks);
    std::printf("frame with three panes / frame without, direct:    %6.2f\n", (without + direct) / without);
    std::printf("frame with three panes / frame without, by blocks: %6.2f\n", (without + blocks) / without);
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
