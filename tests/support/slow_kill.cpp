// Preloaded into a program (LD_PRELOAD): each SIGKILL it sends takes effect
// at once, but the call returns only half a second later. Whatever the end
// of the killed process sets off in the sender's other threads then happens
// first, every time, instead of once in a while on a busy machine.
#include <dlfcn.h>

#include <csignal>
#include <unistd.h>

extern "C" int kill(pid_t process, int signal)
{
    using Kill = int (*)(pid_t, int);
    static const Kill real = reinterpret_cast<Kill>(dlsym(RTLD_NEXT, "kill"));
    const int result = real(process, signal);
    if (signal == SIGKILL) {
        usleep(500000);
    }
    return result;
}
