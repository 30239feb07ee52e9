/* SDL 1.2's timer back end for the web build, beside SDL's own ones
   (src/timer/unix, src/timer/dummy): the tick count comes from the show's
   clock (web/clock.c). There are no threads, so no threaded timers. */
#include "SDL_config.h"

#include "SDL_timer.h"

#include "../../third_party/SDL-1.2.15/src/timer/SDL_timer_c.h"

#include "../../third_party/SDL-1.2.15/src/timer/SDL_systimer.h"

#include "../glue.h"

#include <emscripten.h>

void SDL_StartTicks(void) {}

Uint32 SDL_GetTicks(void) { return glass_web_ticks(); }

/* The page must keep running while the program waits. */
void SDL_Delay(Uint32 ms) { emscripten_sleep(ms); }

int SDL_SYS_TimerInit(void) { return 0; }

/* SDL_Quit stops the timer last thing before the program returns from
   main, which the page cannot see itself (an asyncified main's return does
   not reach the runtime's exit): this tells it that the show has ended. */
void SDL_SYS_TimerQuit(void) { glass_web_ended(); }

int SDL_SYS_StartTimer(void)
{
    SDL_SetError("Timers are not supported in the web build");
    return -1;
}

void SDL_SYS_StopTimer(void) {}
