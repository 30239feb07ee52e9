// The console a program was started from, on Windows.
#pragma once

// The show is a window program on Windows, so no console opens beside it
// when it is started from the desktop. Started from a console, it joins that
// one, so that Ctrl-C and Ctrl-Break typed there reach it. Elsewhere a
// program shares its terminal anyway.
#ifdef _WIN32
void joinStartingConsole();
#else
inline void joinStartingConsole() {}
#endif
