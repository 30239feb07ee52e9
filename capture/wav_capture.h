// The soundtrack of a span, taken from the mixer itself: the music is started
// as the demo starts it (looping forever), and everything the mixer puts out
// from then on is counted from the music's first sample. The samples of the
// span are written to a WAV file (22050 Hz, signed 16-bit, stereo), so the
// sound lines up with frames drawn at the same ticks.
//
// How fast this goes depends on the audio driver: with SDL's disk driver
// writing to /dev/null without a pause (SDL_AUDIODRIVER=disk,
// SDL_DISKAUDIOFILE=/dev/null, SDL_DISKAUDIODELAY=0) the mixer runs as fast
// as it can on its own thread; any other driver plays in real time.
#pragma once

#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>

class SoundCapture {
public:
    static constexpr int kRate = 22050;
    static constexpr int kChannels = 2;
    static constexpr int kBytesPerSampleFrame = 4;

    SoundCapture() = default;
    ~SoundCapture();
    SoundCapture(const SoundCapture&) = delete;
    SoundCapture& operator=(const SoundCapture&) = delete;

    // Opens the file, checks the mixer's format and starts the music. The mixer
    // must be open. False with one line in `error` when any of it fails.
    bool start(Mix_Music* music, long long firstSample, long long sampleCount, const std::string& path,
               std::string& error);
    // How much of the span is in the file, from 0 to 1.
    double progress() const;
    bool done() const { return finished.load(); }
    // Waits for the rest of the span, calling `report` now and then with the
    // progress, gives up when the mixer delivers nothing for `stallSeconds`,
    // then stops the music and closes the file.
    bool finish(int stallSeconds, const std::function<void(double)>& report, std::string& error);
    // The size of the finished file.
    long long fileBytes() const;

private:
    static void onMix(void* self, Uint8* stream, int length);
    void take(const Uint8* stream, long long length);

    std::FILE* file = nullptr;
    long long skipBytes = 0;
    long long keepBytes = 0;
    std::atomic<long long> seenBytes{0};
    std::atomic<long long> keptBytes{0};
    std::atomic<bool> finished{false};
    std::atomic<bool> writeFailed{false};
};
