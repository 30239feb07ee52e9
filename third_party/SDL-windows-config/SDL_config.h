/* SDL 1.2's configuration for the Windows build (third_party/SDL.cmake):
   SDL's own Windows configuration, less what the show does not use. The
   window is drawn through GDI (windib), sound goes out through DirectSound or
   waveOut; the dummy video and audio drivers and the disk audio driver stay
   in, so that tests and the capture can choose them as they do elsewhere.
   No DirectDraw, no OpenGL; CD audio answers that there are no drives. */
#ifndef _SDL_config_h
#define _SDL_config_h

#include "SDL_config_win32.h"

#undef SDL_VIDEO_DRIVER_DDRAW
#undef SDL_VIDEO_OPENGL
#undef SDL_VIDEO_OPENGL_WGL
#undef SDL_CDROM_WIN32
#define SDL_CDROM_DUMMY 1

#endif /* _SDL_config_h */
