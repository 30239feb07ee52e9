// The soundtrack of a span, taken from the mixer itself: the music is started
// as the demo starts it (looping forever), and everything the mixer puts out
// from then on is counted from the music's first sample. The samples of the
// span go to a WAV file (signed 16-bit, stereo) and to a video's sound pipe,
// so the sound lines up with frames drawn at the same ticks.
//
// The mixer plays at 22050 Hz. Any other rate is made from that by soxr,
// a band-limited resampler, at its high-quality setting and without dither,
// built from third_party/ the same way on every system, so a span gives the
// same bytes every time and everywhere; 22050 Hz is the mixer's own output,
// sample for sample.
//
// A WAV file holds at most 4 GiB of samples in its 32-bit sizes (a little
// over 13.5 hours at 22050 Hz, 6.2 at 48000); a longer span is written as
// RF64, the same layout with 64-bit sizes in a "ds64" chunk, which ffmpeg,
// sox and the usual audio editors read.
//
// How fast this goes depends on the audio driver: with SDL's disk driver
// writing to /dev/null without a pause (SDL_AUDIODRIVER=disk,
// SDL_DISKAUDIOFILE=/dev/null, SDL_DISKAUDIODELAY=0) the mixer runs as fast
// as it can on its own thread; any other driver plays in real time.
#pragma once

#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct soxr;
class VideoOutput;

// Whether data of this many bytes needs RF64 rather than a plain WAV header.
bool needsRf64(long long dataBytes);
// The header of a 16-bit stereo PCM file at `rate` holding dataBytes of
// samples: 44 bytes of RIFF, or 80 of RF64 when `rf64`.
std::vector<Uint8> wavHeader(long long dataBytes, int rate, bool rf64);

class SoundCapture {
public:
    static constexpr int kMixerRate = 22050;
    static constexpr int kChannels = 2;
    static constexpr int kBytesPerSampleFrame = 4;

    SoundCapture() = default;
    ~SoundCapture();
    SoundCapture(const SoundCapture&) = delete;
    SoundCapture& operator=(const SoundCapture&) = delete;

    // Where the sound goes: a WAV file, a video, or both; `rate` for both.
    struct Sinks {
        std::string wavPath;          // the WAV file's name, for messages
        int wavFd = -1;               // the WAV file, open and empty; none when negative (not closed here)
        VideoOutput* video = nullptr; // none when null; its sound is ended here as soon as it is complete
        int rate = kMixerRate;
        // Whether the sound waits for the frames (see allow()); otherwise the
        // whole span is written as fast as the mixer goes.
        bool pacedByFrames = false;
    };
    // Opens the file, checks the mixer's format and starts the music. The
    // span's sound is sampleCount sample frames at sinks.rate, from sample
    // firstMixerSample of the mixer's output. The mixer must be open. False
    // with one line in `error` when any of it fails.
    bool start(Mix_Music* music, long long firstMixerSample, long long sampleCount, const Sinks& sinks,
               std::string& error);
    // With pacedByFrames, the sound written so far may reach this many
    // sample frames and no further: the sound of the frames written. The
    // mixer waits for more; so neither a stop nor a failed output finds
    // more sound sent than pictures kept, and a video's sound never runs
    // ahead of its frames by more than the one on its way down the pipe.
    void allow(long long sampleCount);
    // Ends the sound after this many sample frames, when that is fewer than
    // the span's: for a capture stopped early, the sound of the frames it has.
    void shorten(long long sampleCount);
    // How much of the span has been written, from 0 to 1.
    double progress() const;
    bool done() const { return finished.load(); }
    // Whether a write to the WAV file has failed.
    bool wavFailed() const { return wavError.load() != 0; }
    // Waits for the rest of the span, calling `report` now and then with the
    // progress, until it is written, `stopNow` says so, or the mixer has
    // delivered nothing for `stallSeconds`; then stops the music and closes
    // the file, its header set to the samples it holds. The video's sound
    // is ended too. False with one line in `error` when a write failed
    // or the mixer stalled.
    bool finish(int stallSeconds, const std::function<void(double)>& report, const std::function<bool()>& stopNow,
                std::string& error);
    // The size of the finished file.
    long long fileBytes() const { return finalFileBytes; }
    // Whether the file is RF64.
    bool rf64() const { return largeFile; }
    // Sample frames written (at the sinks' rate), and planned for the span.
    long long samplesWritten() const { return keptFrames.load(); }
    // Sample frames the finished file holds (its header says so): fewer than
    // written when the capture was cut short after they were.
    long long samplesInFile() const { return (finalFileBytes - headerBytes) / kBytesPerSampleFrame; }
    long long samplesPlanned() const { return plannedFrames; }

private:
    static void onMix(void* self, Uint8* stream, int length);
    void take(const Uint8* stream, long long length);
    // Sends sample frames of the span to the sinks.
    void deliver(const Uint8* bytes, long long frames);
    void closePipe();
    bool fixHeader(std::string& error);

    Sinks sinks;
    int wavFd = -1;
    std::atomic<VideoOutput*> video{nullptr};
    soxr* resampler = nullptr;
    std::vector<Sint16> resampled;
    long long headerBytes = 0;
    bool largeFile = false;
    long long skipBytes = 0;
    long long plannedFrames = 0;
    std::atomic<long long> keepFrames{0};
    long long finalFileBytes = 0;
    std::atomic<long long> seenBytes{0};
    std::atomic<long long> keptFrames{0};
    std::atomic<bool> finished{false};
    std::atomic<bool> ending{false};
    std::atomic<int> wavError{0};
    std::atomic<int> pipeError{0};
    std::mutex gate;
    std::condition_variable gateMoved;
    long long allowedFrames = 0; // under `gate`
};
