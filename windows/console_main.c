/* The process entry of the console programs on Windows. SDL's header names
   the program's main SDL_main so that SDL's entry shim can call it; these
   programs keep their console's standard output and error instead, so they
   start here. */
#include <SDL/SDL.h>

#undef main

int main(int argc, char* argv[]) { return SDL_main(argc, argv); }
