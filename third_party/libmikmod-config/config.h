/* libmikmod's build configuration for the static builds (Windows, the web
   page). Only the standard C headers and functions that every target has;
   no output driver but the silent one, no SIMD, no threads, no dynamic
   loading. HQ mixer (virtch2.c) stays in, as in Debian's build. */
#ifndef GLASS_MIKMOD_CONFIG_H
#define GLASS_MIKMOD_CONFIG_H

#define HAVE_LIMITS_H 1
#define HAVE_INTTYPES_H 1
#define HAVE_STDINT_H 1
#define HAVE_STDLIB_H 1
#define HAVE_STRING_H 1
#define HAVE_MEMORY_H 1
#define HAVE_MEMCMP 1
#define HAVE_STRSTR 1
#define HAVE_SNPRINTF 1
#define HAVE_FCNTL_H 1
#ifndef _WIN32
#define HAVE_UNISTD_H 1
#define HAVE_SYS_TYPES_H 1
#define HAVE_SYS_STAT_H 1
#define HAVE_STRINGS_H 1
#endif

#endif
