// Plays the show over a span with the capture's clock, the one place where
// the capture and the scene meet. Used by the capture programs with their
// own clock, and by the tests with theirs.
#pragma once

#include "frame_timing.h"
#include "scroll_scene.h"

#include <functional>

// Sets the tick count that SDL_GetTicks() returns to the scene.
using SetTicks = std::function<void(Uint32)>;
// Takes frame k of the span, just drawn on the screen; false stops the capture.
using TakeFrame = std::function<bool(long long k, SDL_Surface* screen)>;
// Whether frame k of the span is wanted as a picture at all.
using WantsFrame = std::function<bool(long long k)>;

// Runs every frame of the span's grid from the first one at tick 0 or later
// to the last frame of the span, each with the clock set to its tick, plus
// the passes between them that `speed` asks for (see PaneSpeed). Frames before the span and
// frames nobody wants are not drawn, only their pane moves made; the others
// are drawn as the program draws them (screen cleared to black, then the
// scene's drawFrame) and handed to `take`. Returns false when `take` or
// `keepGoing` stopped it; `keepGoing` is asked before each frame, those
// before the span included (a far start runs through many).
bool playSpan(ScrollScene& scene, SDL_Surface* screen, const FrameSpan& span, const SetTicks& setTicks,
              const WantsFrame& wants, const TakeFrame& take, PaneSpeed speed = PaneSpeed::Live,
              const std::function<bool()>& keepGoing = nullptr);
