/* What the web build's C glue shares with itself and with the page
   (web/library.js). The scene, the toolkit and demo/main.cpp know none of it:
   they call SDL and its companions, which land here. */
#ifndef GLASS_WEB_GLUE_H
#define GLASS_WEB_GLUE_H

#include <SDL/SDL.h>

#ifdef __cplusplus
extern "C" {
#endif

/* --- The clock (web/clock.c) ------------------------------------------- */
/* SDL_GetTicks of the web build. */
Uint32 glass_web_ticks(void);
/* Called when the music starts (web/start.c): from then on the tick count
   is the music's position (tick t while its sample t * 22050 / 1000 is heard). */
void glass_web_clock_start(void);
/* Called when a pass has been drawn and handed over: the next pass reads
   the clock once, so everything in one pass sees the same tick count. */
void glass_web_clock_next_pass(void);
/* The same, the next pass reading `ticks` (the moment it was timed for,
   which has just passed); never earlier than the pass before. */
void glass_web_clock_next_pass_at(Uint32 ticks);
/* The clock now, leaving the passes' tick count as it is. */
Uint32 glass_web_clock_now(void);

/* --- The scene (web/panes.cpp) ----------------------------------------- */
/* Moves the running scene's panes as a pass at the current tick count would,
   drawing nothing. */
void glass_web_move_panes(void);
/* The first (blue) pane's left edge, for the page's speed figures. */
int glass_web_blue_pane_x(void);

/* --- Imports from the page (web/library.js) ------------------------------ */
/* Milliseconds of the show's clock (the music's position once it plays). */
double glass_web_clock_ms(void);
/* Waits (asynchronously) until the next paint of the page, or until the
   clock reaches dueMs, whichever comes first; 1 for a paint, 0 for the clock.
   dueMs < 0: wait for the paint only; dueMs == 0 with immediate: just yield. */
int glass_web_wait(double dueMs, int immediate);
/* Puts the RGBA picture (800 x 600, 4 bytes a pixel) on the canvas. */
void glass_web_show(const Uint8* rgba, int width, int height);
/* 1 when the page takes the screen's 5-6-5 pixels as they are (it has
   proven that its widening equals the capture's), 0 when it wants RGBA. */
int glass_web_takes_565(void);
/* Puts the 5-6-5 pixels (width x height, rows packed) on the canvas. */
void glass_web_show_565(const Uint16* pixels, int width, int height);
/* Test builds: hands the page the RGB24 bytes of frame k. */
void glass_web_frame(int k, const Uint8* rgb, int length);
/* The music has started (its first sample is the next one mixed): the page
   starts pulling the mixer's sound (glass_web_mix) and playing it. */
void glass_web_music_start(void);
/* The sound device has closed: the page stops the sound it has queued. */
void glass_web_music_stop(void);
/* Waits (asynchronously) until the visitor starts the show. */
void glass_web_await_start(void);
/* The program has stopped SDL: its run is over. */
void glass_web_ended(void);
/* Counts a pass for the page's speed figures: panesMoved is 1 when the pass
   moved the panes, drawn when it drew a frame, shown when that reached the
   canvas; blueX is where the blue pane stands after it. */
void glass_web_pass(int panesMoved, int shown, int drawn, int blueX);

/* --- Exports to the page ------------------------------------------------ */
/* The sound device (web/sdl/SDL_audio_web.c): the size of one pull in
   bytes (16-bit stereo), 0 while no device is open, and one pull, mixed by
   SDL_mixer exactly as for a native device (NULL while none is open). */
int glass_web_mix_bytes(void);
const Uint8* glass_web_mix(void);

#ifdef __cplusplus
}
#endif
#endif
