// Buries one Escape press in a flood of input, all sent in one burst so that
// it reaches the program between two of its frames: COUNT pointer moves
// across the window and COUNT presses and releases of the A key, then PRESSES
// more presses and releases of A alone, then Escape pressed and released,
// then the first flood again.
// Usage: flood_input WINDOW_ID COUNT [PRESSES]
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>

namespace {

void sendKey(Display* display, Window window, KeySym symbol, bool press)
{
    XEvent event = {};
    event.xkey.type = press ? KeyPress : KeyRelease;
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.subwindow = None;
    event.xkey.time = CurrentTime;
    event.xkey.x = event.xkey.y = event.xkey.x_root = event.xkey.y_root = 1;
    event.xkey.same_screen = True;
    event.xkey.keycode = XKeysymToKeycode(display, symbol);
    XSendEvent(display, window, True, press ? KeyPressMask : KeyReleaseMask, &event);
}

void flood(Display* display, Window window, int count)
{
    for (int i = 0; i < count; ++i) {
        // Two places far apart, so that every warp is a real move.
        XWarpPointer(display, None, window, 0, 0, 0, 0, 100 + (i % 2) * 400, 100 + (i % 2) * 300);
        sendKey(display, window, XK_a, true);
        sendKey(display, window, XK_a, false);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: flood_input WINDOW_ID COUNT [PRESSES]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "flood_input: cannot open the display\n");
        return 1;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const int count = std::atoi(argv[2]);
    const int presses = argc == 4 ? std::atoi(argv[3]) : 0;
    flood(display, window, count);
    for (int i = 0; i < presses; ++i) {
        sendKey(display, window, XK_a, true);
        sendKey(display, window, XK_a, false);
    }
    sendKey(display, window, XK_Escape, true);
    sendKey(display, window, XK_Escape, false);
    flood(display, window, count);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
