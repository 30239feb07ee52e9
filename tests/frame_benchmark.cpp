// What a frame costs: whole frames as the scene builds them (clear, both
// texts, each pane's ripple, picture and move, the bars), with the three
// panes off screen and in view, by the direct pass and by the block copies
// it replaces; and the frame with the panes in view taken apart, each part
// beside its floor: a memset or memcpy of the same bytes, timed in the same
// run, which no way of drawing those bytes can beat.
//
// Build it optimised and run it from the build folder (it reads res/):
//   cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON
//   cmake --build build-bench -j2 --target frame_benchmark
//   cd build-bench && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy tests/frame_benchmark --benchmark_repetitions=9
//
// The clock is the benchmark's own: each frame is a given number of
// milliseconds after the one before, 17 as at 60 frames a second (a new
// ripple phase every frame, so a new block map) or 2 as the native loop
// draws (frames in one 5 ms phase share their map). Every benchmark, and
// every repetition of it, starts at the same moment of the show and replays
// the second after it over and over, so what it times is on the screen
// however many iterations it takes: left running, the texts would scroll
// away and a benchmark of them would time an empty screen. The scene's own panes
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
// 100 s into the show the second text runs across the whole width of the
// screen (the first has gone off its left edge), and it does for the whole
// second replayed, so every frame draws a full row of text.
constexpr Uint32 kShowMoment = 100000;
// One second of frames, a whole number of them 17 ms and 2 ms apart.
constexpr Uint32 kReplaySpan = 1020;
Uint32 benchmarkTicks = kShowMoment;

void rewindClock() { benchmarkTicks = kShowMoment; }

void advanceClock(Uint32 ms) { benchmarkTicks = kShowMoment + (benchmarkTicks - kShowMoment + ms) % kReplaySpan; }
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

// As the program clears the screen each frame.
void clear(SDL_Surface* screen) { fillDirect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0)); }

using Pass = void (ScrollScene::*)(const GlassPane&, SDL_Surface*);

// Clear, both texts, each pane's pass and move, the bars: drawFrame's work,
// each pane first put back where the benchmark has it.
void wholeFrames(benchmark::State& state, const Place (&places)[3], Pass pass)
{
    SDL_Surface* screen = getScreen();
    GlassPane panes[3];
    loadPanes(panes, places);
    const Uint32 msPerFrame = static_cast<Uint32>(state.range(0));
    rewindClock();
    for (auto _ : state) {
        advanceClock(msPerFrame);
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
BENCHMARK(BM_FrameWithPanesOffScreen)->Arg(17)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_FrameWithPanesInView(benchmark::State& state) { wholeFrames(state, kInView, &ScrollScene::refractPane); }
BENCHMARK(BM_FrameWithPanesInView)->Arg(17)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_FrameWithPanesInViewByBlocks(benchmark::State& state) { wholeFrames(state, kInView, &ScrollScene::refractPaneByBlocks); }
BENCHMARK(BM_FrameWithPanesInViewByBlocks)->Arg(17)->Unit(benchmark::kMicrosecond);

// --- The frame with the panes in view, taken apart (a new phase every frame) ---

// The screen as the frame has it when each part starts, then the part alone.
template <typename Part>
void framePart(benchmark::State& state, Part part)
{
    SDL_Surface* screen = getScreen();
    GlassPane panes[3];
    loadPanes(panes, kInView);
    rewindClock();
    clear(screen);
    scene->drawScroller(screen);
    for (auto _ : state) {
        advanceClock(17);
        part(screen, panes);
        benchmark::ClobberMemory();
    }
}

void BM_PartClear(benchmark::State& state)
{
    framePart(state, [](SDL_Surface* screen, GlassPane(&)[3]) { clear(screen); });
}
BENCHMARK(BM_PartClear)->Unit(benchmark::kMicrosecond);

void BM_PartTexts(benchmark::State& state)
{
    framePart(state, [](SDL_Surface* screen, GlassPane(&)[3]) { scene->drawScroller(screen); });
}
BENCHMARK(BM_PartTexts)->Unit(benchmark::kMicrosecond);

// The scene's wave table, for the ripple's parts.
const Sint32* waveTable()
{
    static std::vector<Sint32> table;
    if (table.empty()) {
        for (int i = 0; i < ScrollScene::kWaveTableSize; ++i) {
            table.push_back(scene->waveEntry(i));
        }
    }
    return table.data();
}

// The three rebuilt squares alone, at a phase whose map is made: what each
// pane of a frame costs once the first has made the map.
void BM_PartSquares(benchmark::State& state)
{
    SDL_Surface* work = SDL_CreateRGBSurface(SDL_HWSURFACE, 120, 120, 16, 0, 0, 0, 0);
    auto map = std::make_unique<RippleMap>();
    framePart(state, [&](SDL_Surface* screen, GlassPane(&panes)[3]) {
        for (const GlassPane& pane : panes) {
            const SDL_Rect at = pane.getPosition();
            rebuildSquare(screen, work, at.x, at.y, 120, 0, waveTable(), ScrollScene::kWaveHalf, 0, *map);
        }
    });
    SDL_FreeSurface(work);
}
BENCHMARK(BM_PartSquares)->Unit(benchmark::kMicrosecond);

// One square in the middle of the screen at a new phase each time, less
// the same at a phase already mapped, is the block map.
void BM_PartSquareNewPhase(benchmark::State& state)
{
    SDL_Surface* work = SDL_CreateRGBSurface(SDL_HWSURFACE, 120, 120, 16, 0, 0, 0, 0);
    auto map = std::make_unique<RippleMap>();
    const Uint32 sameOrNew = static_cast<Uint32>(state.range(0));
    Uint32 phase = 0;
    framePart(state, [&](SDL_Surface* screen, GlassPane(&)[3]) {
        phase = (phase + sameOrNew) % ScrollScene::kWaveHalf;
        rebuildSquare(screen, work, 340, 250, 120, phase, waveTable(), ScrollScene::kWaveHalf, 0, *map);
    });
    SDL_FreeSurface(work);
}
BENCHMARK(BM_PartSquareNewPhase)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A square that SDL's cut reaches, at a new phase each time, as one square
// in the middle at BM_PartSquareNewPhase/1: partly off the left edge as the
// frame's first pane, and at either end of a bounce. Each makes last blocks
// of its own, with the cut blocks narrowed.
void BM_PartSquareAtTheEdge(benchmark::State& state)
{
    SDL_Surface* work = SDL_CreateRGBSurface(SDL_HWSURFACE, 120, 120, 16, 0, 0, 0, 0);
    auto map = std::make_unique<RippleMap>();
    const int x = static_cast<int>(state.range(0));
    Uint32 phase = 0;
    framePart(state, [&](SDL_Surface* screen, GlassPane(&)[3]) {
        phase = (phase + 1) % ScrollScene::kWaveHalf;
        rebuildSquare(screen, work, static_cast<Sint16>(x), 250, 120, phase, waveTable(), ScrollScene::kWaveHalf, 0, *map);
    });
    SDL_FreeSurface(work);
}
BENCHMARK(BM_PartSquareAtTheEdge)->Arg(-50)->Arg(-1)->Arg(672)->Arg(681)->Unit(benchmark::kMicrosecond);

// The three work squares copied back onto the screen, as refractPane does.
void BM_PartCopyBack(benchmark::State& state)
{
    SDL_Surface* work = SDL_CreateRGBSurface(SDL_HWSURFACE, 120, 120, 16, 0, 0, 0, 0);
    framePart(state, [&](SDL_Surface* screen, GlassPane(&panes)[3]) {
        for (const GlassPane& pane : panes) {
            const SDL_Rect at = pane.getPosition();
            blitDirect(at.x, at.y, work, screen);
        }
    });
    SDL_FreeSurface(work);
}
BENCHMARK(BM_PartCopyBack)->Unit(benchmark::kMicrosecond);

// The panes' own translucent pictures.
void BM_PartPaneBlends(benchmark::State& state)
{
    framePart(state, [](SDL_Surface* screen, GlassPane(&panes)[3]) {
        for (const GlassPane& pane : panes) {
            pane.draw(screen);
        }
    });
}
BENCHMARK(BM_PartPaneBlends)->Unit(benchmark::kMicrosecond);

void BM_PartBars(benchmark::State& state)
{
    framePart(state, [](SDL_Surface* screen, GlassPane(&)[3]) { scene->drawGuideBars(screen); });
}
BENCHMARK(BM_PartBars)->Unit(benchmark::kMicrosecond);

// --- Floors: the same bytes set or copied as plainly as the C library can ---------

// The rows of each pane's square, cut to the screen as the panes of the frame lie.
struct SquareRows {
    Uint8* at;
    int bytes;
};
std::vector<SquareRows> squareRows(SDL_Surface* screen)
{
    std::vector<SquareRows> rows;
    for (const Place& place : kInView) {
        const int left = std::max(0, place.x);
        const int right = std::min(screen->w, place.x + 120);
        for (int y = std::max(0, place.y); y < std::min(screen->h, place.y + 120); ++y) {
            rows.push_back({static_cast<Uint8*>(screen->pixels) + y * screen->pitch + left * 2, (right - left) * 2});
        }
    }
    return rows;
}

void BM_FloorClear(benchmark::State& state)
{
    SDL_Surface* screen = getScreen();
    for (auto _ : state) {
        std::memset(screen->pixels, 0, static_cast<size_t>(screen->pitch) * screen->h);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FloorClear)->Unit(benchmark::kMicrosecond);

// Copying the rows of the three squares from a square of memory of their own:
// the floor of the copy back, and of the rebuilt squares, which write the same
// bytes from the screen.
void BM_FloorSquareRows(benchmark::State& state)
{
    const std::vector<SquareRows> rows = squareRows(getScreen());
    std::vector<Uint8> from(120 * 120 * 2);
    for (auto _ : state) {
        int v = 0;
        for (const SquareRows& row : rows) {
            std::memcpy(row.at, &from[static_cast<size_t>(v++ % 120) * 240], static_cast<size_t>(row.bytes));
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FloorSquareRows)->Unit(benchmark::kMicrosecond);

// The bars' ten rows set.
void BM_FloorBars(benchmark::State& state)
{
    SDL_Surface* screen = getScreen();
    for (auto _ : state) {
        for (int top : {125, 475}) {
            for (int y = top; y < top + 5; ++y) {
                std::memset(static_cast<Uint8*>(screen->pixels) + y * screen->pitch, 0x55, static_cast<size_t>(screen->w) * 2);
            }
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FloorBars)->Unit(benchmark::kMicrosecond);

// The texts' rows across the screen, eight bits a pixel, copied: every byte
// of them a keyed blit must read to learn which pixels are the key. The two
// texts never lie over each other, so together they span at most the width.
void BM_FloorTextRows(benchmark::State& state)
{
    TTF_Font* font = loadFont("res/bigFont.ttf", 60);
    const size_t bytes = static_cast<size_t>(getScreenWidth()) * static_cast<size_t>(TTF_FontHeight(font));
    TTF_CloseFont(font);
    std::vector<Uint8> from(bytes, 0);
    std::vector<Uint8> to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FloorTextRows)->Unit(benchmark::kMicrosecond);

// The bytes a block map must write at least: where every pixel of one
// square reads from, set with a memset.
void BM_FloorMapStores(benchmark::State& state)
{
    auto map = std::make_unique<RippleMap>();
    for (auto _ : state) {
        std::memset(map->source, 0x55, 120 * 120 * sizeof map->source[0]);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FloorMapStores)->Unit(benchmark::kMicrosecond);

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
    const auto find = [&](const std::string& name) {
        const auto at = runs.find(name);
        return at == runs.end() ? 0.0 : median(at->second);
    };
    const auto us = [](double ms) { return ms * 1000.0; };
    std::printf("\nprocessor time, median of %zu repetitions\n", runs.empty() ? 0 : runs.begin()->second.size());
    std::printf("whole frames:\n");
    for (const char* msPerFrame : {"17", "2"}) {
        const double without = find(std::string("BM_FrameWithPanesOffScreen/") + msPerFrame);
        const double with = find(std::string("BM_FrameWithPanesInView/") + msPerFrame);
        if (without > 0.0 && with > 0.0) {
            std::printf("  frames %2s ms apart: panes off screen %7.1f us, three in view %7.1f us\n", msPerFrame, us(without), us(with));
        }
    }
    const double blocks = find("BM_FrameWithPanesInViewByBlocks/17");
    if (blocks > 0.0) {
        std::printf("  by block copies, 17 ms apart: three in view %.1f us\n", us(blocks));
    }
    struct Part {
        const char* name;
        double ms;
        double floorMs;
        const char* floorName;
    };
    const double newPhase = find("BM_PartSquareNewPhase/1");
    const double samePhase = find("BM_PartSquareNewPhase/0");
    const Part parts[] = {
        {"clear", find("BM_PartClear"), find("BM_FloorClear"), "memset of the screen"},
        {"texts", find("BM_PartTexts"), find("BM_FloorTextRows"), "memcpy of their 8-bit rows"},
        {"block map (one a phase)", newPhase > 0.0 && samePhase > 0.0 ? newPhase - samePhase : 0.0, find("BM_FloorMapStores"), "memset of its offsets"},
        {"three rebuilt squares", find("BM_PartSquares"), find("BM_FloorSquareRows"), "memcpy of their rows"},
        {"three copies back", find("BM_PartCopyBack"), find("BM_FloorSquareRows"), "memcpy of their rows"},
        {"three pane blends", find("BM_PartPaneBlends"), find("BM_FloorSquareRows"), "memcpy of their rows"},
        {"bars", find("BM_PartBars"), find("BM_FloorBars"), "memset of their rows"},
    };
    std::printf("the frame with three panes in view, frames 17 ms apart, by part:\n");
    std::printf("  %-26s %9s %9s %6s  %s\n", "part", "measured", "floor", "ratio", "floor is");
    for (const Part& part : parts) {
        if (part.ms <= 0.0) {
            continue; // a filter left it out
        }
        if (part.floorMs > 0.0) {
            std::printf("  %-26s %6.1f us %6.1f us %6.2f  %s\n", part.name, us(part.ms), us(part.floorMs), part.ms / part.floorMs, part.floorName);
        } else {
            std::printf("  %-26s %6.1f us\n", part.name, us(part.ms));
        }
    }
    const char* const edges[][2] = {{"BM_PartSquareNewPhase/1", "in the middle (340, 250)"}, {"BM_PartSquareAtTheEdge/-1", "at the left end (-1, 250)"}, {"BM_PartSquareAtTheEdge/-50", "partly off the left edge (-50, 250)"}, {"BM_PartSquareAtTheEdge/672", "short of the right end (672, 250)"}, {"BM_PartSquareAtTheEdge/681", "at the right end (681, 250)"}};
    std::printf("one rebuilt square and its map, a new phase each time:\n");
    for (const auto& edge : edges) {
        const double ms = find(edge[0]);
        if (ms > 0.0) {
            std::printf("  %-34s %6.1f us\n", edge[1], us(ms));
        }
    }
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
