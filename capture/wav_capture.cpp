/*
 * Records a span of the mixer's output. start() checks the mixer's format, builds a soxr resampler
 * when the sinks want another rate, writes a WAV header sized for the whole span, and installs a
 * post-mix hook before the music plays. On the mixer's thread, take() drops the bytes before the
 * span and resamples, and deliver() hands whole sample frames to the WAV file and the video pipe,
 * waiting on `gate` until allow() lets them pass. On the main thread, finish() polls the counters,
 * catches a silent mixer, removes the hook, ends the video's sound and makes the header match what
 * the file holds.
 */
#include "wav_capture.h"

#include "output_files.h"
#include "platform.h"
#include "show.h"
#include "stopping.h"
#include "video_output.h"

#include <soxr.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr int kBitsPerSample = 16;
// finish() polls this often, and its stall count grows by this much on each poll that finds no new
// mixer bytes.
constexpr Uint32 kPollMs = 5;
// 12 bytes of RIFF and WAVE, 24 of the fmt chunk and 8 of the data chunk's head.
constexpr long long kPlainHeaderBytes = 44;
// The plain 44 bytes plus a 36-byte ds64 chunk: an 8-byte head and a 28-byte body.
constexpr long long kRf64HeaderBytes = 80;
constexpr long long kMax32 = 0xFFFFFFFFLL;

// Writes the low `bytes` bytes of value, least significant first: 22050 (0x5622) in 2 bytes gives
// 0x22, 0x56.
void putLe(std::vector<Uint8>& to, unsigned long long value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        to.push_back(static_cast<Uint8>(value >> (8 * i)));
    }
}

// Copies exactly four characters and no terminator.
void putTag(std::vector<Uint8>& to, const char* tag)
{
    for (int i = 0; i < 4; ++i) {
        to.push_back(static_cast<Uint8>(tag[i]));
    }
}

} // namespace

// The RIFF size field holds the file's size less 8, that is dataBytes + 36, so RF64 is needed once
// dataBytes passes 4294967259.
bool needsRf64(long long dataBytes) { return dataBytes + kPlainHeaderBytes - 8 > kMax32; }

std::vector<Uint8> wavHeader(long long dataBytes, int rate, bool rf64)
{
    std::vector<Uint8> header;
    // In RF64 the 32-bit size fields hold all ones and the real sizes go in ds64.
    const long long fileBytes = (rf64 ? kRf64HeaderBytes : kPlainHeaderBytes) + dataBytes;
    putTag(header, rf64 ? "RF64" : "RIFF");
    putLe(header, rf64 ? kMax32 : static_cast<unsigned long long>(fileBytes - 8), 4);
    putTag(header, "WAVE");
    if (rf64) {
        putTag(header, "ds64");
        // The ds64 body: RIFF size (8), data size (8), sample count (8) and table length (4) make
        // 28 bytes.
        putLe(header, 28, 4);
        putLe(header, static_cast<unsigned long long>(fileBytes - 8), 8);
        putLe(header, static_cast<unsigned long long>(dataBytes), 8);
        putLe(header, static_cast<unsigned long long>(dataBytes / SoundCapture::kBytesPerSampleFrame), 8);
        putLe(header, 0, 4); // no table of other chunks' sizes
    }
    putTag(header, "fmt ");
    putLe(header, 16, 4); // the size of the format block
    putLe(header, 1, 2);  // PCM
    putLe(header, SoundCapture::kChannels, 2);
    putLe(header, static_cast<unsigned long long>(rate), 4);
    // Bytes per second: at 48000 Hz this is 48000 * 4 = 192000.
    putLe(header, static_cast<unsigned long long>(rate) * SoundCapture::kBytesPerSampleFrame, 4);
    putLe(header, SoundCapture::kBytesPerSampleFrame, 2);
    putLe(header, kBitsPerSample, 2);
    putTag(header, "data");
    putLe(header, rf64 ? kMax32 : static_cast<unsigned long long>(dataBytes), 4);
    return header;
}

SoundCapture::~SoundCapture()
{
    // The hook is removed only while it may still run. `ending` is set and the waiters are woken
    // before the audio lock is taken, because the lock waits for a mix that may be blocked in
    // deliver() on the gate.
    if (!finished.load() || wavFd >= 0) {
        ending = true;
        gateMoved.notify_all();
        SDL_LockAudio();
        Mix_SetPostMix(nullptr, nullptr);
        SDL_UnlockAudio();
    }
    if (wavFd >= 0) {
        stopping::clearWav();
        close(wavFd);
    }
    // Ends the video's sound if deliver() has not already done so.
    closePipe();
    if (resampler != nullptr) {
        soxr_delete(resampler);
    }
}

bool SoundCapture::start(Mix_Music* music, long long firstMixerSample, long long sampleCount, const Sinks& to,
                         std::string& error)
{
    sinks = to;
    video = sinks.video;
    int rate = 0;
    Uint16 format = 0;
    int channels = 0;
    Mix_QuerySpec(&rate, &format, &channels);
    if (rate != kMixerRate || format != AUDIO_S16LSB || channels != kChannels) {
        error = "the mixer runs at " + std::to_string(rate) + " Hz with " + std::to_string(channels) + " channels in format " + std::to_string(format) + ", not 22050 Hz 16-bit stereo: cannot record the sound";
        return false;
    }
    // At the mixer's own rate no resampler exists and the bytes pass through unchanged.
    if (sinks.rate != kMixerRate) {
        soxr_error_t failure = nullptr;
        // No dither: soxr seeds it from the clock, and the same capture must
        // give the same bytes every time; rounding alone keeps the noise
        // far below the music's own.
        soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
        io.flags |= SOXR_NO_DITHER;
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        resampler = soxr_create(kMixerRate, sinks.rate, kChannels, &failure, &io, &quality, nullptr);
        if (resampler == nullptr || failure != nullptr) {
            error = std::string("--audio-rate: the resampler cannot start: ") + (failure != nullptr ? failure : "unknown");
            return false;
        }
    }
    // Mixer bytes to drop before the span: firstMixerSample 22050 gives 88200 bytes.
    skipBytes = firstMixerSample * kBytesPerSampleFrame;
    keepFrames = sampleCount;
    plannedFrames = sampleCount;
    // Unpaced, the whole span is allowed at once; paced, nothing is allowed until allow() raises
    // the limit.
    allowedFrames = sinks.pacedByFrames ? 0 : sampleCount;
    if (sinks.wavFd >= 0) {
        // The caller keeps its own descriptor; this copy is the one closed here.
        wavFd = platform::duplicate(sinks.wavFd);
        // The header describes the full planned span. fixHeader() rewrites it when fewer frames
        // end up kept.
        largeFile = needsRf64(sampleCount * kBytesPerSampleFrame);
        const std::vector<Uint8> header = wavHeader(sampleCount * kBytesPerSampleFrame, sinks.rate, largeFile);
        headerBytes = static_cast<long long>(header.size());
        bool written = false;
        if (wavFd >= 0) {
            stopping::FileWrite writing;
            written = writeAll(wavFd, header.data(), header.size());
        }
        if (!written) {
            error = "cannot write " + sinks.wavPath + ": " + std::strerror(errno);
            if (wavFd >= 0) {
                close(wavFd);
            }
            wavFd = -1;
            return false;
        }
        stopping::setWav(wavFd, sinks.wavPath, headerBytes, sinks.rate, largeFile);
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

// The hook's user data is the SoundCapture that start() installed.
void SoundCapture::onMix(void* self, Uint8* stream, int length)
{
    static_cast<SoundCapture*>(self)->take(stream, length);
}

// Runs on the mixer's thread; the main thread only reads the counters.
void SoundCapture::take(const Uint8* stream, long long length)
{
    // Once the capture has finished or is ending, the mixer's output is ignored.
    if (finished.load() || ending.load()) {
        return;
    }
    const long long seen = seenBytes.load();
    // Where the span starts within this buffer. With skipBytes 10000, seen 8192 and length 4096,
    // `from` is 1808 and 572 whole frames follow.
    const long long from = std::max(skipBytes - seen, 0LL);
    seenBytes = seen + length;
    // The whole buffer lies before the span.
    if (from >= length) {
        return;
    }
    const long long frames = (length - from) / kBytesPerSampleFrame;
    if (resampler == nullptr) {
        deliver(stream + from, frames);
        return;
    }
    // The resampler's output trails its input by its filter; the sound after
    // the span's end feeds it until the span's last sample is out.
    const std::size_t room = static_cast<std::size_t>(frames * sinks.rate / kMixerRate + 64);
    resampled.resize(room * kChannels);
    size_t used = 0;
    size_t made = 0;
    if (soxr_process(resampler, stream + from, static_cast<size_t>(frames), &used, resampled.data(), room, &made) != nullptr) {
        // A resampler error ends the capture, and finish() reports it as an I/O error on the pipe.
        pipeError = EIO;
        finished = true;
        return;
    }
    deliver(reinterpret_cast<const Uint8*>(resampled.data()), static_cast<long long>(made));
}

void SoundCapture::deliver(const Uint8* bytes, long long frames)
{
    // A failed sink does not hold up the other: a full disk under the WAV
    // leaves the video its sound, and the capture ends both alike.
    const auto nothingLeft = [this] {
        // True when each sink is either absent or has failed.
        return (wavFd < 0 || wavError.load() != 0) && (video.load() == nullptr || pipeError.load() != 0);
    };
    while (frames > 0 && !ending.load() && !nothingLeft() && keptFrames.load() < keepFrames.load()) {
        long long room = 0;
        {
            // Held up here until the frames catch up (or the capture ends).
            std::unique_lock<std::mutex> lock(gate);
            // Wakes on ending, or when the limit moves away from what has been kept. If shorten()
            // cuts below keptFrames, room turns negative and the loop ends.
            gateMoved.wait(lock, [&] {
                return ending.load() || std::min(allowedFrames, keepFrames.load()) != keptFrames.load();
            });
            // With allowed 4000, keep 10000 and kept 3000, room is 1000 frames.
            room = std::min(allowedFrames, keepFrames.load()) - keptFrames.load();
        }
        if (ending.load() || room <= 0) {
            break;
        }
        const long long count = std::min(frames, room);
        const std::size_t size = static_cast<std::size_t>(count * kBytesPerSampleFrame);
        if (wavFd >= 0 && wavError.load() == 0) {
            stopping::FileWrite writing;
            if (!writeAll(wavFd, bytes, size)) {
                // A failed WAV write is recorded and that file is left alone; the video still gets
                // its sound.
                wavError = errno;
            }
        }
        VideoOutput* const to = video.load();
        if (to != nullptr && pipeError.load() == 0 && !to->sendSound(bytes, size)) {
            // EPIPE marks ffmpeg refusing the sound. finish() leaves that case to the video's own
            // failure().
            pipeError = EPIPE;
        }
        // Counted even when a sink has failed, so the pacing and the progress still move on.
        keptFrames += count;
        bytes += size;
        frames -= count;
    }
    if (keptFrames.load() >= keepFrames.load() || nothingLeft()) {
        // ffmpeg may be waiting for the end of the sound before it takes more pictures.
        closePipe();
        finished = true;
    }
}

void SoundCapture::closePipe()
{
    // exchange() lets only one caller reach endSound(), even though the mixer thread and the main
    // thread both call this.
    VideoOutput* const to = video.exchange(nullptr);
    if (to != nullptr) {
        to->endSound();
    }
}

void SoundCapture::allow(long long sampleCount)
{
    {
        std::lock_guard<std::mutex> lock(gate);
        // The limit only ever rises. The waiters are woken after the lock is released.
        allowedFrames = std::max(allowedFrames, sampleCount);
    }
    gateMoved.notify_all();
}

void SoundCapture::shorten(long long sampleCount)
{
    {
        std::lock_guard<std::mutex> lock(gate);
        // The span only ever shortens, and a negative count is clamped to 0.
        if (sampleCount < keepFrames.load()) {
            keepFrames = std::max(sampleCount, 0LL);
        }
    }
    gateMoved.notify_all();
}

double SoundCapture::progress() const
{
    // An empty span counts as complete.
    return keepFrames.load() == 0 ? 1.0 : static_cast<double>(keptFrames.load()) / static_cast<double>(keepFrames.load());
}

// Cuts the file to whole sample frames and makes its header tell what it holds.
bool SoundCapture::fixHeader(std::string& error)
{
    stopping::FileWrite writing;
    const off_t end = lseek(wavFd, 0, SEEK_END);
    // The data is whatever follows the header, cut to whole frames and capped at the kept span:
    // 1003 bytes after the header keep 1000.
    long long data = end < headerBytes ? 0 : static_cast<long long>(end) - headerBytes;
    data -= data % kBytesPerSampleFrame;
    data = std::min(data, keepFrames.load() * kBytesPerSampleFrame);
    const std::vector<Uint8> header = wavHeader(data, sinks.rate, largeFile);
    // The file is cut to header plus data, and then the header is rewritten at offset 0.
    if (ftruncate(wavFd, static_cast<off_t>(headerBytes + data)) != 0 || !platform::writeAt(wavFd, header.data(), header.size(), 0)) {
        error = "cannot write " + sinks.wavPath + ": " + std::strerror(errno);
        return false;
    }
    finalFileBytes = headerBytes + data;
    return true;
}

bool SoundCapture::finish(int stallSeconds, const std::function<void(double)>& report,
                          const std::function<bool()>& stopNow, std::string& error)
{
    long long lastSeen = -1;
    Uint32 stalledMs = 0;
    bool stalled = false;
    // Lifts the pacing so the rest of the span flows without waiting for frames.
    allow(keepFrames.load());
    while (!finished.load() && keptFrames.load() < keepFrames.load() && !stopNow()) {
        SDL_Delay(kPollMs);
        const long long seen = seenBytes.load();
        // The count grows by kPollMs while seenBytes stays the same: a stallSeconds of 10 means
        // 2000 silent polls.
        stalledMs = seen == lastSeen ? stalledMs + kPollMs : 0;
        lastSeen = seen;
        report(progress());
        if (stalledMs >= static_cast<Uint32>(stallSeconds) * 1000) {
            stalled = true;
            break;
        }
    }
    // The same order as in the destructor: first wake deliver(), then take the audio lock.
    ending = true;
    gateMoved.notify_all();
    SDL_LockAudio();
    Mix_SetPostMix(nullptr, nullptr);
    SDL_UnlockAudio();
    Mix_HaltMusic();
    closePipe();
    finished = true;
    bool ok = true;
    if (wavFd >= 0) {
        // A complete span with no write error already has the right header from start(), so
        // fixHeader() is skipped.
        const bool complete = keptFrames.load() == plannedFrames;
        std::string headerError;
        const bool fixed = complete && wavError.load() == 0 ? true : fixHeader(headerError);
        if (complete && wavError.load() == 0) {
            finalFileBytes = headerBytes + plannedFrames * kBytesPerSampleFrame;
        }
        stopping::clearWav(keptFrames.load() < plannedFrames);
        const bool closed = close(wavFd) == 0;
        // Kept right after close(), before later calls can change errno.
        const int closeError = errno;
        wavFd = -1;
        char seconds[32];
        // Seconds the file holds: 4410000 data bytes at 22050 Hz are 1102500 frames, or 50.000 s.
        std::snprintf(seconds, sizeof seconds, "%.3f s", static_cast<double>((finalFileBytes - headerBytes) / kBytesPerSampleFrame) / sinks.rate);
        if (wavError.load() != 0) {
            error = "cannot write " + sinks.wavPath + ": " + std::strerror(wavError.load()) + (fixed ? " (its header now tells the " + std::string(seconds) + " it holds)" : "; nor fix its header: " + headerError);
            ok = false;
        } else if (!fixed) {
            error = headerError;
            ok = false;
        } else if (!closed) {
            error = "cannot write " + sinks.wavPath + ": " + std::strerror(closeError);
            ok = false;
        }
    }
    // A stall is reported only when the file's own errors have not already been.
    if (ok && stalled) {
        error = "the audio driver stopped delivering sound: cannot record the soundtrack";
        ok = false;
    }
    if (ok && pipeError.load() != 0 && pipeError.load() != EPIPE) {
        error = std::string("--video: cannot send the sound to ffmpeg: ") + std::strerror(pipeError.load());
        ok = false;
    }
    return ok;
}
