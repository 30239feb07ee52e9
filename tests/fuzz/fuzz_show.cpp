/*
 * Starts the show once per process on the dummy drivers, writes each input to a per-process file,
 * and replaces the C library's exit and SDL's audio calls through the linker's --wrap. The audio
 * wrappers record the device the mixer asked for instead of starting a thread, so mixSeconds can
 * drive the mixer's callback directly. reopenAudio repeats the first request after a loader that
 * gave up closed the device. exitsCaught, set by catchExits, decides whether exit throws or ends
 * the process.
 */
#include "fuzz_show.h"

#include "toolkit.h"

#include <SDL/SDL_mixer.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

extern "C" {
void __real_exit(int status);
void __wrap_exit(int status);
int __wrap_SDL_OpenAudio(SDL_AudioSpec* desired, SDL_AudioSpec* obtained);
void __wrap_SDL_CloseAudio();
void __wrap_SDL_PauseAudio(int pause);
void __wrap_SDL_LockAudio();
void __wrap_SDL_UnlockAudio();
}

namespace {

constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
constexpr int kScreenDepth = 16;

// While true, exit throws LoaderGaveUp instead of ending the process.
bool exitsCaught = false;

// The device the mixer opened through the seam: its callback and format.
struct AudioSeam {
    bool open = false;
    SDL_AudioSpec device = {};
    // What the show's start-up asked the mixer for.
    SDL_AudioSpec first = {};
    // Set on the first open only, so first keeps the start-up request even after later opens.
    bool opened = false;
};
AudioSeam audio;

} // namespace

void __wrap_exit(int status)
{
    if (exitsCaught) {
        throw fuzz::LoaderGaveUp{status};
    }
    __real_exit(status);
}

int __wrap_SDL_OpenAudio(SDL_AudioSpec* desired, SDL_AudioSpec* obtained)
{
    audio.device = *desired;
    // What SDL_OpenAudio fills in: the silence value and the buffer's size.
    audio.device.silence = (desired->format == AUDIO_U8) ? 0x80 : 0x00;
    // The low byte of an SDL audio format is its bits per sample: AUDIO_S16 gives 16 / 8 = 2
    // bytes.
    const int bytesPerSample = (desired->format & 0xFF) / 8;
    // For example, 1024 samples, 2 channels and 2 bytes give 1024 * 2 * 2 = 4096 bytes a callback.
    audio.device.size = static_cast<Uint32>(desired->samples) * desired->channels * bytesPerSample;
    if (obtained != nullptr) {
        *obtained = audio.device;
    }
    audio.open = true;
    if (!audio.opened) {
        audio.first = *desired;
        audio.opened = true;
    }
    return 0;
}

void __wrap_SDL_CloseAudio() { audio.open = false; }
void __wrap_SDL_PauseAudio(int) {}
void __wrap_SDL_LockAudio() {}
void __wrap_SDL_UnlockAudio() {}

namespace fuzz {

void catchExits(bool on) { exitsCaught = on; }

void startShow()
{
    static bool started = false;
    if (started) {
        return;
    }
    started = true;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!initMedia("fuzz", kScreenWidth, kScreenHeight, kScreenDepth, 0, SDL_SWSURFACE)) {
        std::abort();
    }
    // What the show keeps for its whole run is given back before the leak check at exit.
    std::atexit(shutdownMedia);
}

const std::string& writeInput(const std::uint8_t* data, std::size_t size)
{
    static std::string path;
    if (path.empty()) {
        const char* folder = std::getenv("TMPDIR");
        // The process id keeps parallel fuzzer workers from writing the same file.
        path = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/glass_fuzz_input." + std::to_string(getpid());
        std::atexit([] { std::remove(path.c_str()); });
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
        std::perror(path.c_str());
        std::abort();
    }
    return path;
}

void reopenAudio()
{
    // Nothing happens while the device is still open, or when the seam never saw an open.
    if (!audio.open && audio.opened && Mix_OpenAudio(audio.first.freq, audio.first.format, audio.first.channels, audio.first.samples) == -1) {
        std::abort();
    }
}

bool mixSeconds(double seconds)
{
    if (!audio.open || audio.device.callback == nullptr || audio.device.size == 0) {
        return false;
    }
    // Static, so the buffer's allocation is reused from one input to the next.
    static std::vector<Uint8> buffer;
    buffer.resize(audio.device.size);
    const int bytesPerSecond = audio.device.freq * audio.device.channels * ((audio.device.format & 0xFF) / 8);
    // At 44100 Hz, stereo and 16 bits, 4 s is 705600 bytes; a 4096-byte buffer means 173 calls,
    // the last one running past that total.
    for (long long done = 0; done < static_cast<long long>(seconds * bytesPerSecond); done += audio.device.size) {
        // SDL hands the callback a buffer of silence.
        std::fill(buffer.begin(), buffer.end(), audio.device.silence);
        audio.device.callback(audio.device.userdata, buffer.data(), static_cast<int>(buffer.size()));
    }
    return true;
}

} // namespace fuzz
