#include "wav_capture.h"

#include "show.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr int kBitsPerSample = 16;
constexpr Uint32 kPollMs = 5;
constexpr long long kWavHeaderBytes = 44;

void putLe(Uint8*& to, Uint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        *to++ = static_cast<Uint8>(value >> (8 * i));
    }
}

// The canonical 44-byte header of a PCM WAV file holding dataBytes of samples.
void wavHeader(Uint8 (&header)[kWavHeaderBytes], Uint32 dataBytes)
{
    Uint8* to = header;
    std::memcpy(to, "RIFF", 4);
    to += 4;
    putLe(to, 36 + dataBytes, 4);
    std::memcpy(to, "WAVEfmt ", 8);
    to += 8;
    putLe(to, 16, 4); // the size of the format block
    putLe(to, 1, 2);  // PCM
    putLe(to, SoundCapture::kChannels, 2);
    putLe(to, SoundCapture::kRate, 4);
    putLe(to, SoundCapture::kRate * SoundCapture::kBytesPerSampleFrame, 4);
    putLe(to, SoundCapture::kBytesPerSampleFrame, 2);
    putLe(to, kBitsPerSample, 2);
    std::memcpy(to, "data", 4);
    to += 4;
    putLe(to, dataBytes, 4);
}

} // namespace

SoundCapture::~SoundCapture()
{
    if (file != nullptr) {
        Mix_SetPostMix(nullptr, nullptr);
        std::fclose(file);
    }
}

bool SoundCapture::start(Mix_Music* music, long long firstSample, long long sampleCount, const std::string& path,
                         std::string& error)
{
    int rate = 0;
    Uint16 format = 0;
    int channels = 0;
    Mix_QuerySpec(&rate, &format, &channels);
    if (rate != kRate || format != AUDIO_S16LSB || channels != kChannels) {
        error = "the mixer runs at " + std::to_string(rate) + " Hz with " + std::to_string(channels) + " channels in format " + std::to_string(format) + ", not 22050 Hz 16-bit stereo: cannot record the sound";
        return false;
    }
    file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    skipBytes = firstSample * kBytesPerSampleFrame;
    keepBytes = sampleCount * kBytesPerSampleFrame;
    Uint8 header[kWavHeaderBytes];
    wavHeader(header, static_cast<Uint32>(keepBytes));
    if (std::fwrite(header, 1, sizeof header, file) != sizeof header) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    // Under the audio lock no mix runs, so the first buffer this hook sees
    // after it is the one the music starts in, at its very first sample.
    SDL_LockAudio();
    Mix_SetPostMix(&SoundCapture::onMix, this);
    const int played = Mix_PlayMusic(music, kLoopForever);
    SDL_UnlockAudio();
    if (played == -1) {
        error = std::string("the music cannot be played: ") + Mix_GetError();
        return false;
    }
    return true;
}

void SoundCapture::onMix(void* self, Uint8* stream, int length)
{
    static_cast<SoundCapture*>(self)->take(stream, length);
}

// Runs on the mixer's thread; the main thread only reads the counters.
void SoundCapture::take(const Uint8* stream, long long length)
{
    if (finished.load()) {
        return;
    }
    const long long seen = seenBytes.load();
    const long long from = std::max(skipBytes - seen, 0LL);
    if (from < length) {
        const long long count = std::min(length - from, keepBytes - keptBytes.load());
        if (std::fwrite(stream + from, 1, static_cast<std::size_t>(count), file) != static_cast<std::size_t>(count)) {
            writeFailed = true;
        }
        keptBytes += count;
    }
    seenBytes = seen + length;
    if (keptBytes.load() >= keepBytes || writeFailed.load()) {
        finished = true;
    }
}

double SoundCapture::progress() const
{
    return keepBytes == 0 ? 1.0 : static_cast<double>(keptBytes.load()) / static_cast<double>(keepBytes);
}

bool SoundCapture::finish(int stallSeconds, const std::function<void(double)>& report, std::string& error)
{
    long long lastSeen = -1;
    Uint32 stalledMs = 0;
    while (!finished.load()) {
        SDL_Delay(kPollMs);
        const long long seen = seenBytes.load();
        stalledMs = seen == lastSeen ? stalledMs + kPollMs : 0;
        lastSeen = seen;
        report(progress());
        if (stalledMs >= static_cast<Uint32>(stallSeconds) * 1000) {
            error = "the audio driver stopped delivering sound: cannot record the soundtrack";
            return false;
        }
    }
    SDL_LockAudio();
    Mix_SetPostMix(nullptr, nullptr);
    SDL_UnlockAudio();
    Mix_HaltMusic();
    const bool failed = writeFailed.load();
    const bool closed = std::fclose(file) == 0;
    file = nullptr;
    if (failed || !closed) {
        error = std::string("cannot write the soundtrack: ") + std::strerror(errno);
        return false;
    }
    return true;
}

long long SoundCapture::fileBytes() const { return kWavHeaderBytes + keepBytes; }
