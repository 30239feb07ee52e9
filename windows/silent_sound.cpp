// Without a sound device the shows play silently on Windows, and say so in
// stdout.txt: the audio system SDL picked (DirectSound) refuses to open,
// and where Linux users are told to start the show with SDL_AUDIODRIVER=dummy,
// a window program has no console to set it in. The shows are linked with
// -Wl,--wrap=Mix_OpenAudio (glass_windows_shown_program), so the toolkit's
// call comes here: when the device does not open and the user has not
// chosen a sound driver, SDL's audio starts again on its silent driver and
// the mixer opens on that. A driver the user chose is left to fail.
#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" {

int __real_Mix_OpenAudio(int frequency, Uint16 format, int channels, int chunkSize);

int __wrap_Mix_OpenAudio(int frequency, Uint16 format, int channels, int chunkSize)
{
    if (__real_Mix_OpenAudio(frequency, format, channels, chunkSize) == 0) {
        return 0;
    }
    const char* chosen = std::getenv("SDL_AUDIODRIVER");
    if (chosen != nullptr && chosen[0] != '\0') {
        return -1;
    }
    const std::string reason = Mix_GetError();
    // SDL 1.2 reads the C library's copy of the environment, SDL 2 the system's.
    _putenv("SDL_AUDIODRIVER=dummy");
    SetEnvironmentVariableW(L"SDL_AUDIODRIVER", L"dummy");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == -1 || __real_Mix_OpenAudio(frequency, format, channels, chunkSize) == -1) {
        SDL_SetError("%s", reason.c_str());
        return -1;
    }
    std::printf("No sound device found: playing silently (%s)\n", reason.c_str());
    std::fflush(stdout);
    return 0;
}

} // extern "C"
