/* Keys from the page. The page sends the keys the show reads natively
   (Escape); they enter SDL's queue through SDL's own keyboard code, so the
   program's event filter and event states apply to them as to any key. */
#include "../third_party/SDL-1.2.15/src/events/SDL_events_c.h"

#include <SDL/SDL.h>
#include <emscripten.h>

/* pressed: 1 for a key press, 0 for its release. */
EMSCRIPTEN_KEEPALIVE void glass_web_key(int sym, int pressed)
{
    SDL_keysym keysym;
    SDL_memset(&keysym, 0, sizeof keysym);
    keysym.sym = (SDLKey)sym;
    keysym.scancode = 0;
    keysym.mod = KMOD_NONE;
    keysym.unicode = 0;
    SDL_PrivateKeyboard(pressed ? SDL_PRESSED : SDL_RELEASED, &keysym);
}
