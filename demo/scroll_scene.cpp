#include "scroll_scene.h"

#include "edition.h"
#include "fatal_exit.h"
#include "refraction.h"
#include "text_fit.h"
#include "toolkit.h"

#include <cmath>
#include <string>
#include <utility>

namespace {

const char* const kFontPath = "res/bigFont.ttf";
constexpr int kFontPoints = 60;
constexpr SDL_Color kTextColour = {250, 250, 250, 0};
// The texts' top edge sits this far above the middle of the screen.
constexpr int kTextRaise = 48;
// One pixel of scroll every 6 ms, whatever the frame rate.
constexpr Uint32 kMsPerScrollPixel = 6;

constexpr Uint8 kBarGrey = 170;
constexpr int kBandTop = 125;
constexpr int kBandBottom = 475;
constexpr Uint16 kBarHeight = 5;

struct PaneSetup {
    const char* path;
    int startX;
    int startY;
};
// One behind the other, left of the screen, so they slide in one after another.
constexpr PaneSetup kPaneSetups[ScrollScene::kPaneCount] = {
    {"res/glass.dat", -170, 150},
    {"res/glass2.dat", -400, 250},
    {"res/glass3.dat", -630, 200},
};
constexpr int kPaneSize = 120;
constexpr int kWorkDepth = 16;
static_assert(kPaneSize <= kMaxDirectSquare, "the direct pass numbers blocks in 16 bits and has scratch of a fixed size");

constexpr double kWaveAmplitude = 120.0;
// Entry i holds the angle (i * 3.1415) / 500 radians: 3.1415 as written, not
// pi, so a period spans about 1000.03 entries rather than exactly 1000. The
// product comes first and the division last, as in the design; a step
// 3.1415 / 500 multiplied in could round differently in the last bit.
constexpr double kRoughPi = 3.1415;
constexpr double kEntriesPerHalfTurn = 500;

ScrollScene* runningScene = nullptr;

// Where a text's left edge lies now. The subtraction wraps modulo 2^32 and
// blit keeps only the low 16 bits, so the scroll repeats every 65536 * 6 ms
// without anything ever resetting it.
Uint32 scrollX()
{
    return static_cast<Uint32>(getScreenWidth()) - SDL_GetTicks() / kMsPerScrollPixel;
}

} // namespace

ScrollScene::ScrollScene()
{
    runningScene = this;
    rippleMap = std::make_unique<RippleMap>();
    workSurface = SDL_CreateRGBSurface(SDL_HWSURFACE, kPaneSize, kPaneSize, kWorkDepth, 0, 0, 0, 0);
    font = loadFont(kFontPath, kFontPoints);
    for (const auto& [which, text] :
         {std::pair{"first", kEdition.firstMessage}, std::pair{"second", kEdition.secondMessage}}) {
        const std::string fault = textPlacementFault(font, kFontPath, which, text);
        if (!fault.empty()) {
            exitOnFatalError(fault);
        }
    }
    firstText = TTF_RenderText_Solid(font, kEdition.firstMessage, kTextColour);
    secondText = TTF_RenderText_Solid(font, kEdition.secondMessage, kTextColour);
    // A show without its texts is no show: a font too wide for them ends the
    // start as a font that cannot be read does.
    for (const auto& [which, text] : {std::pair{"first", firstText}, std::pair{"second", secondText}}) {
        const std::string fault = textFitFault(kFontPath, which, text);
        if (!fault.empty()) {
            exitOnFatalError(fault);
        }
    }
    for (int i = 0; i < kPaneCount; ++i) {
        panes[i].load(kPaneSize, kBandTop, kBandBottom, kPaneSetups[i].path);
        panes[i].setPosition(kPaneSetups[i].startX, kPaneSetups[i].startY);
    }
    for (int i = 0; i < kWaveHalf; ++i) {
        const double angle = (static_cast<double>(i) * kRoughPi) / kEntriesPerHalfTurn;
        waveTable[i] = static_cast<Sint32>(std::sin(angle) * kWaveAmplitude);
        waveTable[kWaveHalf + i] = static_cast<Sint32>(std::cos(angle) * kWaveAmplitude);
    }
}

ScrollScene::~ScrollScene()
{
    if (runningScene == this) {
        runningScene = nullptr;
    }
    SDL_FreeSurface(workSurface);
    SDL_FreeSurface(firstText);
    SDL_FreeSurface(secondText);
    // The panes go after this body, last one first; the font stays open.
}

void ScrollScene::drawFrame(SDL_Surface* target)
{
    drawScroller(target);
    for (GlassPane& pane : panes) {
        refractPane(pane, target);
        pane.move();
    }
    drawGuideBars(target);
}

void ScrollScene::drawScroller(SDL_Surface* target)
{
    const Uint32 now = SDL_GetTicks();
    const int y = getScreenHeight() / 2 - kTextRaise;
    blitDirect(static_cast<int>(scrollX()), y, firstText, target);
    if (now >= kEdition.secondMessageStart) {
        const Uint32 x = scrollX() + static_cast<Uint32>(kEdition.secondMessageOffset);
        blitDirect(static_cast<int>(x), y, secondText, target);
    }
}

void ScrollScene::drawGuideBars(SDL_Surface* target)
{
    const Uint16 width = static_cast<Uint16>(getScreenWidth());
    for (int top : {kBandTop, kBandBottom}) {
        SDL_Rect bar = {0, static_cast<Sint16>(top), width, kBarHeight};
        fillDirect(target, &bar, SDL_MapRGB(getScreen()->format, kBarGrey, kBarGrey, kBarGrey));
    }
}

void ScrollScene::refractPane(const GlassPane& pane, SDL_Surface* target)
{
    if (workSurface == nullptr || !canRebuildDirectly(target, workSurface)) {
        refractPaneByBlocks(pane, target);
        return;
    }
    const Uint32 phase = SDL_GetTicks() / kMsPerPhaseStep % kWaveHalf;
    const SDL_Rect square = pane.getPosition();
    // A square that the copy back would cut away whole shows nothing of its
    // work: only the pane's own picture, which may be larger, is left to draw.
    const SDL_Rect& clip = target->clip_rect;
    const bool shown = square.x < clip.x + clip.w && square.x + workSurface->w > clip.x && square.y < clip.y + clip.h && square.y + workSurface->h > clip.y;
    if (shown) {
        const Uint16 black = static_cast<Uint16>(SDL_MapRGB(getScreen()->format, 0, 0, 0));
        rebuildSquare(target, workSurface, square.x, square.y, kPaneSize, phase, waveTable, kWaveHalf, black, *rippleMap);
        blitDirect(square.x, square.y, workSurface, target);
    }
    pane.draw(target);
}

void ScrollScene::refractPaneByBlocks(const GlassPane& pane, SDL_Surface* target)
{
    // Without a work surface the pane is still drawn, only unbent.
    if (workSurface != nullptr) {
        SDL_FillRect(workSurface, nullptr, SDL_MapRGB(getScreen()->format, 0, 0, 0));
        // Reduced in unsigned arithmetic, so every index stays inside its half
        // of the table at any tick count, across the 2^32 wrap included.
        const Uint32 phase = SDL_GetTicks() / kMsPerPhaseStep % kWaveHalf;
        const SDL_Rect square = pane.getPosition();
        for (Uint32 row = 0; row < static_cast<Uint32>(kPaneSize); ++row) {
            for (Uint32 col = 0; col < static_cast<Uint32>(kPaneSize); ++col) {
                const Uint32 sineIndex = (phase + kDyRowStep * row + kDyColStep * col) % kWaveHalf;
                const Uint32 cosineIndex = (phase + kDxRowStep * row + kDxColStep * col) % kWaveHalf;
                const Sint32 dy = waveTable[sineIndex] / kOffsetDivisor;
                const Sint32 dx = waveTable[kWaveHalf + cosineIndex] / kOffsetDivisor;
                SDL_Rect block = {static_cast<Sint16>(square.x + col), static_cast<Sint16>(square.y + row),
                                  kBlockSize, kBlockSize};
                // Later blocks land over earlier ones: each work pixel keeps the last block that reached it.
                blitPart(static_cast<int>(col) + dx, static_cast<int>(row) + dy, target, workSurface, &block);
            }
        }
        blit(square.x, square.y, workSurface, target);
    }
    pane.draw(target);
}

ScrollScene* ScrollScene::running() { return runningScene; }

void ScrollScene::movePanes()
{
    for (GlassPane& pane : panes) {
        pane.move();
    }
}
