// The POSIX file calls the capture's shared code makes: here, the system's own.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
