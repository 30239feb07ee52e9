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
// Both pipes are written by a thread of its own without ever waiting on
// one: whichever ffmpeg reads gets data. Each frame's sound goes to ffmpeg
// once every other output holds the frame and the frame itself waits here
// for ffmpeg, so the sound never runs ahead of frames that are sure to
// follow it. An encoder without delay (rawvideo, ffv1, x264's zerolatency)
// wants the sound well ahead of the pictures it has taken (AAC takes it in
// blocks of 1024 samples, and one more before it gives out the first): while
// ffmpeg waits for sound with the picture pipe full, more drawn frames are
// held here, as many as it takes, so that their sound can go.
//
// ffmpeg may also stop without ending (a full disk, a file-size limit, a
// device that is always full). A watchdog ends it when, for kStallSeconds
// while the capture has data for it or waits for its end, it took not one
// byte from either pipe and its whole process tree (a wrapper script and
// the ffmpeg it starts included) used under a hundredth of that time on the
// processor: a program that only wakes now and then to look for input (as
// ffmpeg does while it waits for the other pipe) uses far less, and a busy
// encoder far more, however loaded the machine. Time while the capture
// itself was stopped (Ctrl-Z, SIGSTOP) or was kept from running for over a
// second, or while ffmpeg was stopped, does not count: the watch starts
// again. The capture then fails with what ffmpeg said.
//
// ffmpeg is judged by its exit status and by the file it leaves (read back
// with ffprobe: a video stream with every frame sent, and a sound stream),
// never by what it prints: it may print a good deal when asked to, and it
// ends with status 0 when it could not write the end of the file. A named
// pipe or a device is not read back (ffprobe would wait on a pipe whose
// writer is this very capture): there the status, and ffmpeg having taken
// every frame and all of the sound, have to do.
//
// The defaults are what video sites ask for: H.264 High with a closed GOP of
// half a second and at most two B-frames in a row, at a level hardware
// decoders play (4.2 up to 1080p60, 5.2 at 2160p60: the reference frames are
// as many as the level allows, at most four), BT.709 colours, and AAC at
// 384 kb/s. The master quality is x264 without loss (4:4:4) for editing.
// Those settings are x264's: with another video encoder chosen in
// --video-args (-c:v ffv1, -c:v libx265) only the pixel format and the
// colour tags stay, and that encoder's own defaults do the rest.
#pragma once

#include "png_output.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FrameScaler;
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
    bool stream = false;                // the output is a named pipe: written as a stream, nothing to read back
    bool readBack = true;               // the output is a regular file, which ffprobe can read back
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
// The video encoder --video-args choose (-c:v, -codec:v:0, -vcodec, -c ...), empty when they choose none.
std::string chosenVideoEncoder(const std::vector<std::string>& args);
// The line of ffmpeg's output that best says why it failed (see video_output.cpp).
std::string ffmpegReason(const std::string& text);

class VideoOutput {
public:
    // How long ffmpeg may sit idle, taking nothing, while the capture waits on it.
    static constexpr int kStallSeconds = 10;

    VideoOutput() = default;
    ~VideoOutput();
    VideoOutput(const VideoOutput&) = delete;
    VideoOutput& operator=(const VideoOutput&) = delete;

    // The whole ffmpeg command line for the settings, program name first.
    static std::vector<std::string> commandLine(const VideoSettings& settings, int videoFd, int audioFd);
    // Whether an ffmpeg program can be found on PATH.
    static bool ffmpegFound();

    // What tryOut() found.
    enum class Trial {
        Accepted,
        Refused, // ffmpeg refused the options or the container (the user's to mend)
        Failed   // ffmpeg could not be run, or stopped without a word
    };
    // Runs ffmpeg with the settings on a few black frames and their silence
    // into a file of the same kind in a temporary folder (a named pipe
    // there for a stream), and judges it as finish() does: so a mistake in
    // --video-args, or a container that cannot hold these streams, is found
    // before anything is made. One line in `error` unless Accepted.
    static Trial tryOut(const VideoSettings& settings, std::string& error);

    // Starts ffmpeg writing to the claimed file; false with one line in
    // `error` when it cannot be started. The frames given to sendFrame()
    // go through `scaler` on their way, when there is one.
    bool start(const VideoSettings& settings, OutputFile* file, std::string& error, const FrameScaler* scaler = nullptr);
    // Hands a frame over; waits only while as many frames as ffmpeg needs
    // wait already. False once ffmpeg can take no more (then failure() says why).
    bool sendFrame(RgbImage&& frame);
    // Hands sound over (16-bit stereo at the video's rate); never waits.
    // False once ffmpeg can take no more.
    bool sendSound(const void* bytes, std::size_t size);
    // No more frames, or no more sound: each pipe is closed once what it
    // holds here has gone, and ffmpeg then takes the rest of the other.
    void endFrames();
    void endSound();
    // Whole frames ffmpeg has taken.
    long long framesTaken() const;
    // Whether ffmpeg ended by a signal of its own, or as it does on one
    // (status 255): one that reached it too when the capture was stopped.
    bool endedBySignal() const { return signalled; }
    // Why ffmpeg could take no more, as "cannot send the frames to ffmpeg: REASON".
    std::string failure() const;
    // Ends both streams, waits for ffmpeg and checks the file it made:
    // `frames` frames (none checked when negative) and a sound stream. False
    // with one line in `error` (ffmpeg's own complaint and its status, or
    // what the file lacks) when it failed. The file is left where it is.
    bool finish(long long frames, std::string& error);

private:
    struct Watch;
    // Runs on a thread of its own from start() to finish(): writes both pipes and watches ffmpeg.
    void feed();
    bool look(Watch& watch, bool waiting);
    void readMessages();
    void stopFeeding();

    std::string path;
    bool readBack = true;
    const FrameScaler* scaler = nullptr;
    bool registered = false;
    std::intptr_t child = -1;
    int messages = -1;
    std::thread reader;
    std::string said;   // what ffmpeg printed last (about 64 KiB, whole lines)
    std::string errors; // the first of its error lines
    std::thread feeder;

    // Under `guard`: what waits for the pipes, and how far they are.
    mutable std::mutex guard;
    std::condition_variable moved;
    int video = -1;
    int audio = -1;
    std::deque<RgbImage> frames; // handed over, not yet begun
    std::size_t mostFrames = 2;  // how many may wait there
    bool framesEnded = false;
    std::vector<unsigned char> sound; // handed over, not yet taken
    bool soundEnded = false;
    long long framesDone = 0;
    long long bytesTaken = 0;
    int broken = 0;                   // errno of the write that failed, 0 while none has
    bool awaitingEnd = false;         // finish() waits for ffmpeg to end
    bool feedingEnds = false;         // the feeder is to stop
    std::atomic<bool> stalled{false}; // the watchdog ended ffmpeg
    bool signalled = false;
};
