// Which SDL 1.2 library a test runs on: the classic one, or sdl12-compat,
// the same API over SDL 2 (selected at run time through LD_LIBRARY_PATH),
// which reports itself as version 1.2.50 or later. Tests that depend on the
// library's internals ask this and check each library's equivalent.
#pragma once

#include <SDL/SDL.h>

inline bool onSdl12Compat()
{
    const SDL_version* linked = SDL_Linked_Version();
    return linked->major == 1 && linked->minor == 2 && linked->patch >= 50;
}

inline const char* sdlLibraryName() { return onSdl12Compat() ? "sdl12-compat" : "classic SDL 1.2"; }
