/*
 * Steps the scene through each frame of a FrameSpan, setting the clock to each frame's tick. Each
 * frame is either drawn and handed to `take` or only has its panes moved.
 */
#include "span_player.h"

bool playSpan(ScrollScene& scene, SDL_Surface* screen, const FrameSpan& span, const SetTicks& setTicks,
              const WantsFrame& wants, const TakeFrame& take, PaneSpeed speed,
              const std::function<bool()>& keepGoing)
{
    const long long count = span.frameCount();
    // The next millisecond of the clock that has had no pass yet (live speed only).
    long long nextPass = 0;
    for (long long k = span.firstFrame(); k < count; ++k) {
        const Uint32 tick = span.tick(k);
        if (speed == PaneSpeed::Live) {
            // At live speed, every millisecond between the last pass and this tick gets its own
            // pane move before the frame itself.
            for (; nextPass < tick; ++nextPass) {
                setTicks(static_cast<Uint32>(nextPass));
                scene.movePanes();
            }
            nextPass = static_cast<long long>(tick) + 1;
        }
        setTicks(tick);
        if (keepGoing && !keepGoing()) {
            return false;
        }
        // A negative k is a frame before the span, so it only moves the panes.
        if (k < 0 || !wants(k)) {
            scene.movePanes();
            continue;
        }
        SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0));
        scene.drawFrame(screen);
        if (!take(k, screen)) {
            return false;
        }
    }
    return true;
}
