#include "span_player.h"

bool playSpan(ScrollScene& scene, SDL_Surface* screen, const FrameSpan& span, const SetTicks& setTicks,
              const WantsFrame& wants, const TakeFrame& take)
{
    const long long count = span.frameCount();
    for (long long k = span.firstFrame(); k < count; ++k) {
        setTicks(span.tick(k));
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
