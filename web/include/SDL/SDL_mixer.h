/* The program includes <SDL/SDL_mixer.h>; the web build compiles SDL_mixer
   1.2.12 itself (third_party/SDL_mixer.cmake), whose header this is. */
#include "../../../third_party/SDL_mixer-1.2.12/SDL_mixer.h"
