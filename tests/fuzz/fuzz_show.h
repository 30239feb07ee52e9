// What the three fuzz targets share: the show's start-up, the input written
// where the toolkit's loaders can read it, and a way back from a loader that
// gives up.
//
// Each target is one LLVMFuzzerTestOneInput over the show's own code: the
// toolkit's loaders and the scene's drawing, on the libraries the build links.
// Built with -fsanitize=fuzzer it is a libFuzzer program; built without, it is
// a replayer (replay_main.cpp) that runs every file it is given once, which is
// how the kept inputs are tested in every build.
//
// The toolkit ends the process when a loader fails (exitOnFatalError). The
// targets are linked with --wrap=exit: while a loader runs, its exit becomes
// a LoaderGaveUp exception that the target catches, so one bad input does not
// end the fuzzing. Outside a loader, exit is the C library's.
//
// The mixer's audio device is opened without a thread: the targets are also
// linked with --wrap for SDL_OpenAudio, SDL_CloseAudio, SDL_PauseAudio,
// SDL_LockAudio and SDL_UnlockAudio (the mixer's only calls into SDL's
// audio), which keep the mixer's callback and let mixSeconds() call it
// directly, as fast as it goes and the same every time. Where SDL is a shared
// library (the build on Debian's libraries) the mixer's calls do not pass the
// wrappers; the music target is not built there.
#pragma once

#include <SDL/SDL.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

struct LoaderGaveUp {
    int status;
};

// The show's start-up (800x600, 16 bits, the mixer, the font library) on
// the dummy drivers; once per process.
void startShow();
// Writes the input to a file of this process's own and returns its path.
const std::string& writeInput(const std::uint8_t* data, std::size_t size);
// Runs `load`; true when it returned, false when the toolkit gave up on the
// file (the one-line error went to standard error, as in the show).
template <typename Load>
bool tryLoad(Load load);
// Calls the mixer's callback for this many seconds of sound; false when the
// audio device is not the seam's (the mixer's calls do not reach it).
bool mixSeconds(double seconds);
// Opens the mixer again as the show first opened it, if a loader that gave up closed it.
void reopenAudio();

// While set, exit throws LoaderGaveUp.
void catchExits(bool on);

template <typename Load>
bool tryLoad(Load load)
{
    catchExits(true);
    try {
        load();
    } catch (const LoaderGaveUp&) {
        catchExits(false);
        return false;
    }
    catchExits(false);
    return true;
}

} // namespace fuzz
