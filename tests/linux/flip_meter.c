/* A meter preloaded into the show (LD_PRELOAD), for programs that take SDL
 * from a shared library: it counts SDL_Flip calls and, when the process
 * ends, writes to the file named by GLASS_FLIP_METER one line
 *   first_frame_ms frames cpu_ms wall_ms peak_kib
 * where first_frame_ms is the time from the process's start to its first
 * flip, and frames, cpu_ms (every thread's processor time) and wall_ms are
 * counted from the flip at which GLASS_FLIP_WARMUP seconds (default 10) had
 * passed since the first one, so that the start-up is left out; peak_kib is
 * the process's largest resident size. A tool for measuring, not a test. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

typedef struct SDL_Surface SDL_Surface;

static double started, first, warmup = 10.0, measuredFrom, cpuFrom;
static long frames;
static int measuring;

static double now(clockid_t clock)
{
    struct timespec t;
    clock_gettime(clock, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

__attribute__((constructor)) static void start(void)
{
    const char* w = getenv("GLASS_FLIP_WARMUP");
    started = now(CLOCK_MONOTONIC);
    if (w != NULL) {
        warmup = atof(w);
    }
}

int SDL_Flip(SDL_Surface* screen)
{
    static int (*real)(SDL_Surface*);
    if (real == NULL) {
        real = (int (*)(SDL_Surface*))dlsym(RTLD_NEXT, "SDL_Flip");
    }
    const int result = real(screen);
    const double t = now(CLOCK_MONOTONIC);
    if (first == 0) {
        first = t;
    } else if (!measuring && t - first >= warmup * 1000.0) {
        measuring = 1;
        measuredFrom = t;
        cpuFrom = now(CLOCK_PROCESS_CPUTIME_ID);
        frames = 0;
    } else if (measuring) {
        ++frames;
    }
    return result;
}

__attribute__((destructor)) static void report(void)
{
    const char* path = getenv("GLASS_FLIP_METER");
    FILE* out;
    char line[256];
    long peak = 0;
    if (path == NULL || (out = fopen(path, "w")) == NULL) {
        return;
    }
    FILE* status = fopen("/proc/self/status", "r");
    while (status != NULL && fgets(line, sizeof line, status) != NULL) {
        if (strncmp(line, "VmHWM:", 6) == 0) {
            peak = atol(line + 6);
        }
    }
    if (status != NULL) {
        fclose(status);
    }
    fprintf(out, "%.0f %ld %.0f %.0f %ld\n", first - started, frames,
            measuring ? now(CLOCK_PROCESS_CPUTIME_ID) - cpuFrom : 0.0,
            measuring ? now(CLOCK_MONOTONIC) - measuredFrom : 0.0, peak);
    fclose(out);
}
