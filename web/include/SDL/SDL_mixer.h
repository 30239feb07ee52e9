/* The web build's SDL_mixer: only what the program calls. The browser plays
   the mixer's own rendering of the music (web/stand_ins.cpp, web/page/). */
#ifndef GLASS_WEB_SDL_MIXER_H
#define GLASS_WEB_SDL_MIXER_H

#include <SDL/SDL.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct Mix_Chunk {
    int allocated;
    Uint8* abuf;
    Uint32 alen;
    Uint8 volume;
} Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

#define MIX_DEFAULT_FREQUENCY 22050
#define MIX_DEFAULT_FORMAT AUDIO_S16LSB
#define MIX_DEFAULT_CHANNELS 2
#define MIX_MAX_VOLUME 128

int Mix_OpenAudio(int frequency, Uint16 format, int channels, int chunksize);
void Mix_CloseAudio(void);
int Mix_QuerySpec(int* frequency, Uint16* format, int* channels);
Mix_Music* Mix_LoadMUS(const char* file);
void Mix_FreeMusic(Mix_Music* music);
int Mix_PlayMusic(Mix_Music* music, int loops);
int Mix_HaltMusic(void);
int Mix_PlayingMusic(void);
int Mix_VolumeMusic(int volume);
Mix_Chunk* Mix_LoadWAV_RW(SDL_RWops* src, int freesrc);
void Mix_FreeChunk(Mix_Chunk* chunk);
#define Mix_LoadWAV(file) Mix_LoadWAV_RW(SDL_RWFromFile(file, "rb"), 1)
#define Mix_SetError SDL_SetError
#define Mix_GetError SDL_GetError

#ifdef __cplusplus
}
#endif
#endif
