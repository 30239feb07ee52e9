/* The screen in the page. SDL's dummy video driver keeps the program's 16-bit
   screen in memory; each SDL_Flip reaches SDL_WEB_UpdateRects, which hands
   it to the canvas, as it is where the page has proven that it widens 5-6-5
   pixels as the capture does (web/page/screen.js), else turned into RGBA
   through one table; and which also decides when the program's next pass runs.

   The schedule. Natively the loop runs flat out, a pass every few
   milliseconds, and a pane steps on the first pass after its gate opens
   (more than 10 ms since its last step, demo/glass_pane.cpp): about 90 px/s.
   A page paints 30 to 240 times a second, and a pass runs at each paint,
   so the scroll is as fresh as the paint. The panes' steps in between need
   no pass of their own: drawn, they would make frames nobody sees, and
   only where a pane stands when a frame is drawn can be seen. So at each
   paint the panes first make the steps whose gates opened since the last
   one, each at the moment its gate opened, drawing nothing (as the
   capture's --panes live does between its frames); they step every 11 ms
   of the show's clock whatever the refresh rate, and however late a slow
   machine paints. The program is idle between paints, instead of looping
   flat out, and makes no pass at all while the page paints nothing (a
   hidden tab). */
#include "glue.h"

#include <emscripten.h>
#include <stdlib.h>

enum { kWidth = 800,
       kHeight = 600 };

static Uint32 rgbaOf565[65536];
static Uint8* rgba = NULL;
static int tableReady = 0;

/* The capture's rule (capture/png_output.cpp): each channel widened by
   v * 255 / max, rounded to nearest. */
static Uint32 widen(Uint32 value, Uint32 max) { return (value * 255 + max / 2) / max; }

static void buildTable(void)
{
    for (Uint32 pixel = 0; pixel < 65536; ++pixel) {
        const Uint32 r = widen(pixel >> 11, 31);
        const Uint32 g = widen((pixel >> 5) & 63, 63);
        const Uint32 b = widen(pixel & 31, 31);
        rgbaOf565[pixel] = r | (g << 8) | (b << 16) | 0xff000000u; /* bytes R, G, B, A in memory */
    }
    tableReady = 1;
}

static int convert(SDL_Surface* screen)
{
    if (!tableReady) {
        buildTable();
    }
    if (rgba == NULL) {
        rgba = (Uint8*)malloc(kWidth * kHeight * 4);
        if (rgba == NULL) {
            return 0;
        }
    }
    Uint32* out = (Uint32*)rgba;
    for (int y = 0; y < kHeight; ++y) {
        const Uint16* row = (const Uint16*)((const Uint8*)screen->pixels + y * screen->pitch);
        for (int x = 0; x < kWidth; ++x) {
            *out++ = rgbaOf565[row[x]];
        }
    }
    return 1;
}

/* The screen onto the canvas: as it is where the page takes 5-6-5 pixels
   (SDL's layout of them is the GPU's: red in the top five bits), else as RGBA. */
static int putOnCanvas(SDL_Surface* screen)
{
    const SDL_PixelFormat* format = screen->format;
    const int packed565 = format->Rmask == 0xf800 && format->Gmask == 0x07e0 && format->Bmask == 0x001f && screen->pitch == kWidth * 2;
    if (packed565 && glass_web_takes_565()) {
        glass_web_show_565((const Uint16*)screen->pixels, kWidth, kHeight);
        return 1;
    }
    if (!convert(screen)) {
        return 0;
    }
    glass_web_show(rgba, kWidth, kHeight);
    return 1;
}

#ifdef GLASS_WEB_FIXED_CLOCK

static Uint8* rgb = NULL;
static int frameNumber = 0;

/* Test build: every pass is a frame, shown and handed over as RGB24, the
   capture's --raw layout; the program only yields to the page between them. */
static void present(SDL_Surface* screen)
{
    putOnCanvas(screen);
    if (convert(screen)) {
        if (rgb == NULL) {
            rgb = (Uint8*)malloc(kWidth * kHeight * 3);
        }
        const Uint8* in = rgba;
        Uint8* out = rgb;
        for (int i = 0; i < kWidth * kHeight; ++i, in += 4, out += 3) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
        glass_web_frame(frameNumber, rgb, kWidth * kHeight * 3);
    }
    ++frameNumber;
    glass_web_pass(1, 1, 1, glass_web_blue_pane_x());
    glass_web_wait(0, 1);
    glass_web_clock_next_pass();
}

#else

/* The panes' gate as demo/glass_pane.cpp keeps it: a step when more than
   kGateMs have passed since the last. Every pass sees one tick count
   (web/clock.c), so this copy knows exactly when the panes stepped. */
static const Uint32 kGateMs = 10;
static Uint32 lastStep = 0;
static int showNext = 0;

/* Counts a pass (drawn) or a move for the page's figures, noting whether the panes stepped in it. */
static void count(int shown, int drawn)
{
    const Uint32 now = glass_web_ticks();
    const int stepped = now - lastStep > kGateMs;
    if (stepped) {
        lastStep = now;
    }
    glass_web_pass(stepped, shown, drawn, glass_web_blue_pane_x());
}

/* A move of the panes at the moment their gate opened, drawing nothing. */
static void moveAt(Uint32 gate)
{
    glass_web_clock_next_pass_at(gate);
    glass_web_move_panes();
    count(0, 0);
}

static void present(SDL_Surface* screen)
{
    /* A pass run because the page is painting is shown at once: we are
       inside the paint's callback. */
    const int shown = showNext && putOnCanvas(screen);
    count(shown, 1);
    glass_web_wait(-1, 0);
    showNext = 1;
    /* The moves of the panes since the last paint, each at the moment its
       gate opened, as the capture's --panes live makes them; then the pass
       draws the frame at the paint's moment. */
    const Uint32 now = glass_web_clock_now();
    while ((Sint32)(now - (lastStep + kGateMs + 1)) > 0) {
        moveAt(lastStep + kGateMs + 1);
    }
    glass_web_clock_next_pass_at(now);
}

#endif

/* SDL_Flip updates the whole of the program's screen; smaller updates (the
   cursor's) and those of the empty screen SDL keeps before the mode is set
   are not frames. */
void SDL_WEB_UpdateRects(SDL_Surface* screen, int numrects, SDL_Rect* rects)
{
    if (screen == NULL || screen->w != kWidth || screen->h != kHeight || screen->format->BitsPerPixel != 16 || numrects != 1 || rects[0].x != 0 || rects[0].y != 0 || rects[0].w != kWidth || rects[0].h != kHeight) {
        return;
    }
    present(screen);
}
