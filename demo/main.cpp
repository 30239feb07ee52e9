// glass_scroller: start-up, the frame loop, teardown.
#include "console.h"
#include "key_releases.h"
#include "scroll_scene.h"
#include "show.h"
#include "toolkit.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

constexpr Uint32 kWindowedFlags = SDL_HWSURFACE | SDL_DOUBLEBUF;
constexpr Uint32 kFullScreenFlags = kWindowedFlags | SDL_FULLSCREEN;
constexpr Uint8 kQuitJoystickButton = 8;

// Full screen unless the one and only argument is exactly "w".
Uint32 videoFlagsFor(int argc, char* argv[])
{
    if (argc == 2 && std::strcmp(argv[1], "w") == 0) {
        return kWindowedFlags;
    }
    return kFullScreenFlags;
}

bool isQuitRequest(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:
        return true;
    case SDL_KEYDOWN:
        return event.key.keysym.sym == SDLK_ESCAPE;
    case SDL_JOYBUTTONDOWN:
        return event.jbutton.button == kQuitJoystickButton;
    default:
        return false;
    }
}

// Alt+Enter switches between a window and full screen, as the page's
// full-screen control does.
bool isToggleRequest(const SDL_Event& event)
{
    return event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_RETURN && (event.key.keysym.mod & KMOD_ALT) != 0;
}

// SIGINT, SIGTERM and SIGHUP (the terminal closing) ask the run to end like
// Escape does: the frame in hand is finished and everything is shut down.
// The handlers go in before anything else, so that a signal during start-up
// is not fatal either; SDL, finding a handler in place, leaves it there.
// Windows has no SIGHUP; there the C library turns Ctrl-C into SIGINT and
// Ctrl-Break into SIGBREAK, in the console the program was started from.
volatile std::sig_atomic_t stopSignalled = 0;

extern "C" void noteStopSignal(int) { stopSignalled = 1; }

constexpr int kStopSignals[] = {
    SIGINT,
    SIGTERM,
#ifdef SIGHUP
    SIGHUP,
#endif
#ifdef SIGBREAK
    SIGBREAK,
#endif
};

void catchStopSignals()
{
    stopSignalled = 0;
    joinStartingConsole();
    for (int signalNumber : kStopSignals) {
        std::signal(signalNumber, noteStopSignal);
    }
}

// The types isQuitRequest looks at; every other type is ignored from the start.
bool isReadType(int type) { return type == SDL_QUIT || type == SDL_KEYDOWN || type == SDL_JOYBUTTONDOWN; }

// While the queue is being set up, every change of filter or event state
// empties it in the classic library, reading the system's pending input
// first: a quit request that arrives then is held here and queued again.
bool settingUpQueue = false;
bool requestHeld = false;
SDL_Event heldRequest;

void holdRequest(const SDL_Event& event)
{
    heldRequest = event;
    requestHeld = true;
}

int keepQuitRequests(const SDL_Event* event)
{
    if (isToggleRequest(*event)) {
        return 1;
    }
    if (!isQuitRequest(*event)) {
        return 0;
    }
    if (settingUpQueue) {
        holdRequest(*event);
    }
    return 1;
}

// SDL 1.2 holds at most 128 pending events and drops whatever comes after:
// between two slow frames a sweep of the mouse, a held-down axis or a burst
// of other keys would push Escape out. So only quit requests (and Alt+Enter)
// are queued.
// The types never read are also ignored outright, so that the library
// translates less of a flood before the filter sees it. A request made while
// the display was opening, or while this runs, is taken out and put back.
void queueOnlyQuitRequests()
{
    settingUpQueue = true;
    requestHeld = false;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (isQuitRequest(event)) {
            holdRequest(event);
        }
    }
    SDL_SetEventFilter(keepQuitRequests);
    for (int type = SDL_NOEVENT + 1; type < SDL_NUMEVENTS; ++type) {
        if (!isReadType(type)) {
            SDL_EventState(static_cast<Uint8>(type), SDL_IGNORE);
        }
    }
    settingUpQueue = false;
    if (requestHeld) {
        SDL_PushEvent(&heldRequest);
    }
}

// On sdl12-compat (SDL 1.2's interface over SDL 2) each flip waits for the
// display's refresh, so a 60 Hz screen gets 60 frames a second and not a
// whole processor's worth; SDL12COMPAT_SYNC_TO_VBLANK=0 in the environment
// turns that off. The classic library has no such wait and ignores it.
void preferFramesAtDisplayPace()
{
    constexpr const char* kVsync = "SDL12COMPAT_SYNC_TO_VBLANK";
#ifdef _WIN32
    if (std::getenv(kVsync) == nullptr) {
        _putenv_s(kVsync, "1");
    }
#else
    setenv(kVsync, "1", 0);
#endif
}

// A failed start leaves everything else as it stands, but not the audio
// device: the process would end with the mixer's thread still running, and
// under sdl12-compat that now and then ends in a segmentation fault instead
// of status 1. Closing audio that never opened does nothing.
void stopAudio() { Mix_CloseAudio(); }

} // namespace

int main(int argc, char* argv[])
{
    catchStopSignals();
    preferFramesAtDisplayPace();
    if (!initMedia(kCaption, kScreenWidth, kScreenHeight, kScreenDepth, 0, videoFlagsFor(argc, argv))) {
        stopAudio();
        return 1;
    }
    SDL_Surface* screen = getScreen();
    queueOnlyQuitRequests();
    ignoreKeyReleases();
    SDL_ShowCursor(0);
    // SDL reports the buttons of opened joysticks only: without this, button 8
    // could never end the run. Null when there is none, and the run goes on.
    SDL_Joystick* joystick = openJoystick();
    bool quit = false;
    Mix_Music* music = loadMusic(kMusicPath);
    {
        // Every asset is loaded before a note plays.
        ScrollScene scene;
        if (Mix_PlayMusic(music, kLoopForever) == -1) {
            printError(Mix_GetError());
            stopAudio();
            return 1;
        }

        SDL_Event event;
        while (!quit) {
            fillDirect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0));
            // Drain the whole queue, even after a quit request: the frame is still drawn.
            while (SDL_PollEvent(&event) != 0) {
                if (isQuitRequest(event)) {
                    quit = true;
                } else if (isToggleRequest(event)) {
                    SDL_WM_ToggleFullScreen(screen);
                }
            }
            if (stopSignalled != 0) {
                quit = true;
            }
            scene.drawFrame(screen);
            SDL_Flip(screen);
        }
        Mix_FreeMusic(music);
        // The scene goes here, while SDL still owns the memory its surfaces may live in.
    }
    if (joystick != nullptr) {
        SDL_JoystickClose(joystick);
    }
    shutdownMedia();
    return 0;
}
