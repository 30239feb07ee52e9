// The POSIX file calls the capture's shared code makes, on Windows, where the
// C library has most of them under the same names.
#pragma once

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// Every file the capture opens asks for O_CLOEXEC. On Windows the same
// request is the descriptor's "not inherited" flag, and binary mode with it,
// without which every byte 10 written would gain a 13 before it.
#ifndef O_CLOEXEC
#define O_CLOEXEC (O_BINARY | O_NOINHERIT)
#endif

// A folder is only writable or not: there is no search permission to ask for.
#undef X_OK
#define X_OK 0
