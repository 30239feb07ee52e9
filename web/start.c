/* When the show starts. The page prepares the program before the click
   (browsers let a page play sound only after one): main() runs its whole
   start-up, loading every file, and waits here, in the one call that starts
   the music, until the visitor clicks. A missing or damaged file is then
   reported before the click, and the first frame follows the click at once.

   The linker routes the program's Mix_PlayMusic here (--wrap); the real one
   is SDL_mixer's. */
#include "glue.h"

#include <SDL/SDL_mixer.h>

int __real_Mix_PlayMusic(Mix_Music* music, int loops);

int __wrap_Mix_PlayMusic(Mix_Music* music, int loops)
{
    glass_web_await_start();
    const int played = __real_Mix_PlayMusic(music, loops);
    if (played == 0) {
        /* Nothing has been mixed since: the page's first pull of sound
           begins with the music's first sample, as the capture's does. */
        glass_web_clock_start();
    }
    return played;
}
