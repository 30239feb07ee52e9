// A finished video made by Debian's ffmpeg program: the capture starts it
// with the frames piped to it as raw RGB24 and the sound as 16-bit stereo
// PCM, each on a pipe of its own, and passes the frame rate, size, pixel
// format and sample rate itself, so they always match what it sends.
//
// ffmpeg runs in a process group of its own (on Windows, without a
// console), so a Ctrl-C at the terminal reaches only the capture, which then
// ends both streams and lets ffmpeg finish the file properly. It reads the
// frames on its descriptor 3 and the sound on 4, on both systems.
//
// ffmpeg may also stop reading without ending: a full disk or a file-size
// limit leaves it waiting for sound that the capture holds back until the
// pictures it cannot send have gone. A watchdog ends it when a write into
// one of its pipes (or the wait for its end) has waited kStallSeconds while
// ffmpeg used under a hundredth of that time on the processor: a program
// that only wakes now and then to look for input (as ffmpeg does while it
// waits for the other pipe) uses far less, a busy encoder far more.
// The capture then fails with what ffmpeg said.
//
// ffmpeg is judged by its exit status and by the file it leaves (read back
// with ffprobe: a video stream with every frame sent, and a sound stream),
// never by what it prints: it may print a good deal when asked to, and it
// ends with status 0 when it could not write the end of the file.
//
// The defaults are what video sites ask for: H.264 High with a closed GOP of
// half a second and at most two B-frames in a row, at a level hardware
// decoders play (4.2 up to 1080p60, 5.2 at 2160p60: the reference frames are
// as many as the level allows, at most four), BT.709 colours, and AAC at
// 384 kb/s. The master quality is x264 without loss (4:4:4) for editing.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class OutputFile;

enum class VideoQuality {
    Upload,
    Master
};

struct VideoSettings {
    std::string path;
    int width = 800;
    int height = 600;
    int fpsNumerator = 60; // frames per fpsDenominator seconds
    int fpsDenominator = 1;
    int audioRate = 48000;
    VideoQuality quality = VideoQuality::Upload;
    std::string filter;                 // the user's own filters, run before the colour conversion
    std::vector<std::string> extraArgs; // after the defaults, so they win
};

// The H.264 level, times ten (42 for 4.2), that a frame size and rate need:
// the lowest of 4.2, 5.1, 5.2, 6.0, 6.1, 6.2 whose macroblock rate and
// frame size hold them.
int h264Level(int width, int height, double fps);
// How many reference frames that level's picture buffer holds at that size, at most `most`.
int h264References(int level, int width, int height, int most);

// The encoder threads for a machine of `cores` cores (0 when unknown): x264's
// own choice, one and a half a core, up to a bound that keeps 2160p under 1.5 GB.
unsigned encoderThreads(unsigned cores);
// The output name that makes ffmpeg write the file of exactly that name.
std::string ffmpegName(const std::string& path);

// Writes all of the bytes into one of ffmpeg's pipes, as writeAll() does,
// where the watchdog sees the write wait.
bool sendToFfmpeg(int fd, const void* data, std::size_t size);

class VideoOutput {
public:
    // How long ffmpeg may sit idle while the capture waits on it.
    static constexpr int kStallSeconds = 5;

    VideoOutput() = default;
    ~VideoOutput();
    VideoOutput(const VideoOutput&) = delete;
    VideoOutput& operator=(const VideoOutput&) = delete;

    // The whole ffmpeg command line for the settings, program name first.
    static std::vector<std::string> commandLine(const VideoSettings& settings, int videoFd, int audioFd);
    // Whether an ffmpeg program can be found on PATH.
    static bool ffmpegFound();

    // Runs ffmpeg with the settings on one black frame and a moment of
    // silence into a file of the same kind in a temporary folder, and judges
    // it as finish() does: so a mistake in --video-args, or a container that
    // cannot hold these streams, is found before anything is made. False
    // with one line in `error` when ffmpeg refuses.
    static bool tryOut(const VideoSettings& settings, std::string& error);

    // Starts ffmpeg writing to the claimed file; false with one line in
    // `error` when it cannot be started.
    bool start(const VideoSettings& settings, OutputFile* file, std::string& error);
    // The descriptors to write the frames and the sound to; -1 once closed.
    int videoFd() const { return video; }
    int audioFd() const { return audio; }
    // Ends the frames: ffmpeg then takes the rest of the sound without waiting for pictures.
    void closeVideo();
    // Hands the sound pipe over to whoever writes the sound, who closes it as soon as the sound is complete.
    int releaseAudioFd();
    // Closes both streams, waits for ffmpeg and checks the file it made:
    // `frames` frames and a sound stream. False with one line in `error`
    // (ffmpeg's own complaint and its status, or what the file lacks) when
    // it failed. The file is left where it is.
    bool finish(long long frames, std::string& error);

private:
    // Runs on a thread of its own from start() to finish().
    void watch();
    void stopWatching();

    std::string path;
    bool registered = false;
    std::intptr_t child = -1;
    int video = -1;
    int audio = -1;
    int messages = -1;
    std::thread reader;
    std::string said; // what ffmpeg printed (the last 64 KiB)
    std::thread watchdog;
    std::mutex watchGuard;
    std::condition_variable watchMoved;
    bool watchEnds = false;               // under watchGuard
    std::atomic<bool> awaitingEnd{false}; // finish() waits for ffmpeg to end
    std::atomic<bool> stalled{false};     // the watchdog ended ffmpeg
};
