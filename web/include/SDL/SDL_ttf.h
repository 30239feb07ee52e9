/* The web build's SDL_ttf: only what the program calls. The texts come
   pre-rendered by the native SDL_ttf (tools/render_texts.cpp), so they are
   the same pixels; web/stand_ins.cpp hands them back. */
#ifndef GLASS_WEB_SDL_TTF_H
#define GLASS_WEB_SDL_TTF_H

#include <SDL/SDL.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _TTF_Font TTF_Font;

int TTF_Init(void);
void TTF_Quit(void);
int TTF_WasInit(void);
TTF_Font* TTF_OpenFont(const char* file, int ptsize);
void TTF_CloseFont(TTF_Font* font);
SDL_Surface* TTF_RenderText_Solid(TTF_Font* font, const char* text, SDL_Color fg);
int TTF_GlyphMetrics(TTF_Font* font, Uint16 ch, int* minx, int* maxx, int* miny, int* maxy, int* advance);
#define TTF_SetError SDL_SetError
#define TTF_GetError SDL_GetError

#ifdef __cplusplus
}
#endif
#endif
