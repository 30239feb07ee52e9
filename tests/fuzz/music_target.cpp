// The music as the show takes it: the toolkit's loader (loadMusic, the mixer's
// Mix_LoadMUS and its module loaders), then a few seconds of the song playing
// in a loop, mixed by calling the mixer's callback.
#include "fuzz_show.h"
#include "toolkit.h"

#include <SDL/SDL_mixer.h>

#include <cstdint>

namespace {

// Long enough for the player to walk a few patterns at the usual tempos.
constexpr double kPlaySeconds = 4.0;
constexpr int kLoopForever = -1;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::startShow();
    const std::string& path = fuzz::writeInput(data, size);
    Mix_Music* music = nullptr;
    if (!fuzz::tryLoad([&] { music = loadMusic(path); })) {
        // The toolkit closed the audio on its way out; the next input gets it back.
        fuzz::reopenAudio();
        return 0;
    }
    if (Mix_PlayMusic(music, kLoopForever) == 0 && !fuzz::mixSeconds(kPlaySeconds)) {
        // The mixer's calls did not come through the seam: nothing can be mixed here.
        __builtin_trap();
    }
    Mix_HaltMusic();
    Mix_FreeMusic(music);
    return 0;
}
