// glass_scroller: start-up, the frame loop, teardown.
#include "scroll_scene.h"
#include "show.h"
#include "toolkit.h"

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

int keepQuitRequests(const SDL_Event* event) { return isQuitRequest(*event) ? 1 : 0; }

// SDL 1.2 holds at most 128 pending events and drops whatever comes after:
// between two slow frames a sweep of the mouse, a held-down axis or a burst
// of other keys would push Escape out. So only quit requests are queued.
// Setting a filter empties the queue in the classic library, so a request
// made while the display was opening is taken out first and put back after.
void queueOnlyQuitRequests()
{
    SDL_Event event;
    SDL_Event request;
    bool requested = false;
    while (SDL_PollEvent(&event) != 0) {
        if (isQuitRequest(event)) {
            request = event;
            requested = true;
        }
    }
    SDL_SetEventFilter(keepQuitRequests);
    if (requested) {
        SDL_PushEvent(&request);
    }
}

// A failed start leaves everything else as it stands, but not the audio
// device: the process would end with the mixer's thread still running, and
// under sdl12-compat that now and then ends in a segmentation fault instead
// of status 1. Closing audio that never opened does nothing.
void stopAudio() { Mix_CloseAudio(); }

} // namespace

int main(int argc, char* argv[])
{
    if (!initMedia(kCaption, kScreenWidth, kScreenHeight, kScreenDepth, 0, videoFlagsFor(argc, argv))) {
        stopAudio();
        return 1;
    }
    SDL_Surface* screen = getScreen();
    queueOnlyQuitRequests();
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
            SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0));
            // Drain the whole queue, even after a quit request: the frame is still drawn.
            while (SDL_PollEvent(&event) != 0) {
                if (isQuitRequest(event)) {
                    quit = true;
                }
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
