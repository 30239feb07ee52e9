/* The web build's clock. SDL_GetTicks (web/sdl/SDL_systimer_web.c) answers
   from here.

   Shipped page: the tick count stays at 0 while the program starts, and
   from the moment the music starts it is the music's position as heard,
   read from the browser's audio clock (web/library.js). The scroll and the
   music then cannot drift apart, and tick t goes with the music's sample
   t * 22050 / 1000, as in the capture's frames and soundtrack.

   Test build (GLASS_WEB_FIXED_CLOCK): the capture's clock, pass k drawn at
   tick floor(k * 1000 / 60), one pass per frame, so every frame can be
   compared with the capture's. */
#include "glue.h"

static int frozen = 0;
static Uint32 passTicks = 0;

#ifdef GLASS_WEB_FIXED_CLOCK
static Uint64 passCount = 0;
static const Uint64 kFramesPerSecond = 60;

static Uint32 readClock(void) { return (Uint32)(passCount * 1000 / kFramesPerSecond); }
void glass_web_clock_next_pass(void)
{
    ++passCount;
    passTicks = readClock();
    frozen = 1;
}
#else
static int started = 0;

static Uint32 readClock(void)
{
    if (!started) {
        return 0;
    }
    const double ms = glass_web_clock_ms();
    return ms <= 0 ? 0 : (Uint32)(Uint64)ms;
}
void glass_web_clock_next_pass(void)
{
    passTicks = readClock();
    frozen = 1;
}

Uint32 glass_web_clock_now(void) { return readClock(); }

void glass_web_clock_next_pass_at(Uint32 ticks)
{
    if (ticks > passTicks) {
        passTicks = ticks;
    }
    frozen = 1;
}
#endif

void glass_web_clock_start(void)
{
#ifndef GLASS_WEB_FIXED_CLOCK
    started = 1;
#endif
    glass_web_music_start();
    passTicks = readClock();
    frozen = 1;
}

Uint32 glass_web_ticks(void) { return frozen ? passTicks : readClock(); }
