/*
 * Windows only: joins the parent's console, ignoring any failure.
 */
#include "console.h"

#ifdef _WIN32
#include <windows.h>

void joinStartingConsole() { AttachConsole(ATTACH_PARENT_PROCESS); }
#endif
