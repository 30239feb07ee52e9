/*
 * When built for X11 with Xlib, removes KeyReleaseMask from the SDL window's current event mask
 * while holding SDL's display lock; otherwise the call does nothing.
 */
#include "key_releases.h"

#include <SDL/SDL.h>
#include <SDL/SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11) && defined(GLASS_HAVE_XLIB)

void ignoreKeyReleases()
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    // Changes nothing unless SDL reports an X11 window and display.
    if (SDL_GetWMInfo(&info) != 1 || info.subsystem != SDL_SYSWM_X11 || info.info.x11.display == nullptr || info.info.x11.window == 0) {
        return;
    }
    if (info.info.x11.lock_func != nullptr) {
        info.info.x11.lock_func();
    }
    // Only this client's own selection changes; the rest of what SDL asked for stays.
    XWindowAttributes attributes;
    if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) != 0) {
        XSelectInput(info.info.x11.display, info.info.x11.window, attributes.your_event_mask & ~KeyReleaseMask);
        // Sends the new mask to the server now rather than with a later request.
        XFlush(info.info.x11.display);
    }
    if (info.info.x11.unlock_func != nullptr) {
        info.info.x11.unlock_func();
    }
}

#else

void ignoreKeyReleases() {}

#endif
