#include "program_folder.h"

#include <limits.h>
#include <unistd.h>

std::string programFolder()
{
    // The kernel's link names the executable itself, whatever the program
    // was started as (a relative path, a symbolic link, a name on PATH).
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof path) {
        return std::string();
    }
    const std::string program(path, static_cast<size_t>(length));
    const std::string::size_type slash = program.rfind('/');
    return slash == std::string::npos ? std::string() : program.substr(0, slash);
}
