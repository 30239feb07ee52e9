/* The web build's SDL_image: only what the program calls. The pane pictures
   are BMP files, which SDL 1.2 itself reads (web/stand_ins.cpp). */
#ifndef GLASS_WEB_SDL_IMAGE_H
#define GLASS_WEB_SDL_IMAGE_H

#include <SDL/SDL.h>

#ifdef __cplusplus
extern "C" {
#endif

SDL_Surface* IMG_Load(const char* file);
#define IMG_GetError SDL_GetError

#ifdef __cplusplus
}
#endif
#endif
