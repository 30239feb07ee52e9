// The few POSIX file calls the capture makes, on Windows too, where the C
// library has most of them under the same names.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#ifdef _WIN32
#include <io.h>

#include <cstdlib>

// Every file the capture opens asks for O_CLOEXEC. On Windows the same
// request is the descriptor's "not inherited" flag, and binary mode, without
// which every byte 10 written would gain a 13 before it.
#undef O_CLOEXEC
#define O_CLOEXEC (O_BINARY | O_NOINHERIT)

// A folder is only writable or not: there is no search permission to ask for.
#undef X_OK
#define X_OK 0

// Only the WAV header is written this way, once the sound is complete, so
// that moving the file position does not matter.
inline ssize_t pwrite(int fd, const void* bytes, size_t size, off_t offset)
{
    if (lseek(fd, offset, SEEK_SET) != offset) {
        return -1;
    }
    return write(fd, bytes, static_cast<unsigned int>(size));
}

inline int setenv(const char* name, const char* value, int) { return _putenv_s(name, value); }
#endif
