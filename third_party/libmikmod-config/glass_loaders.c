/* The module loaders of our build, in place of libmikmod's playercode/mlreg.c:
   SDL_mixer registers "all loaders", and the show's music (res/zak.dat,
   written by tools/make_music.cpp) is a 31-instrument ProTracker module, so
   "all" is the one loader that reads it. Every other format's parser stays
   out of the programs. */
#ifdef HAVE_CONFIG_H
#include "config.h"
#endif

#include "mikmod_internals.h"

MIKMODAPI void MikMod_RegisterAllLoaders(void)
{
	MUTEX_LOCK(lists);
	_mm_registerloader(&load_mod);
	MUTEX_UNLOCK(lists);
}
