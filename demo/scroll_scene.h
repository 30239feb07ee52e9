// The demo's one scene: two scrolling texts, three glass panes that ripple
// what lies behind them, and two grey guide bars marking the panes' band.
// Drawn from scratch every frame; all motion follows SDL's tick count.
#pragma once

#include "glass_pane.h"
#include "refraction.h"

#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>

#include <memory>

class ScrollScene {
public:
    static constexpr int kPaneCount = 3;
    // Sine half, then cosine half.
    static constexpr int kWaveHalf = 15000;
    static constexpr int kWaveTableSize = 2 * kWaveHalf;

    // Loads the font and the pane pictures; a missing file ends the process.
    ScrollScene();
    ~ScrollScene();
    ScrollScene(const ScrollScene&) = delete;
    ScrollScene& operator=(const ScrollScene&) = delete;

    // Texts, then each pane's refraction, picture and move, then the bars on top.
    void drawFrame(SDL_Surface* target);
    // Both texts at the position the clock gives.
    void drawScroller(SDL_Surface* target);
    // The two grey bars that mark the band the panes travel in.
    void drawGuideBars(SDL_Surface* target);
    // Rebuilds the square under the pane from displaced blocks, then draws the pane over it.
    // Reads and writes the pixels directly where that gives the same picture as the blits.
    void refractPane(const GlassPane& pane, SDL_Surface* target);
    // The same with one library blit per block: the definition the direct pass
    // follows, and the way taken when the screen's pixels are laid out otherwise.
    void refractPaneByBlocks(const GlassPane& pane, SDL_Surface* target);
    // Pane i (0 to kPaneCount - 1), for whoever needs to see where it stands.
    const GlassPane& pane(int i) const { return panes[i]; }
    // One entry of the wave table, as built at construction.
    Sint32 waveEntry(int index) const { return waveTable[index]; }

private:
    GlassPane panes[kPaneCount];
    SDL_Surface* workSurface = nullptr;
    SDL_Surface* firstText = nullptr;
    SDL_Surface* secondText = nullptr;
    TTF_Font* font = nullptr;
    Sint32 waveTable[kWaveTableSize];
    // Made once per phase, shared by the panes drawn in it.
    std::unique_ptr<RippleMap> rippleMap;

public:
    // Only the pane moves of drawFrame, nothing drawn: runs the show up to a
    // moment cheaply, for a capture that starts late in it, or between the
    // frames a page shows.
    void movePanes();
    // The scene that exists now (the program makes one at a time), or null:
    // for glue that moves the panes between the frames the program draws.
    static ScrollScene* running();
};
