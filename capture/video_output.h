// A finished video made by Debian's ffmpeg program: the capture starts it
// with the frames piped to it as raw RGB24 and the sound as 16-bit stereo
// PCM, each on a pipe of its own, and passes the frame rate, size, pixel
// format and sample rate itself, so they always match what it sends.
//
// ffmpeg runs in a process group of its own, so a Ctrl-C at the terminal
// reaches only the capture, which then ends both streams and lets ffmpeg
// finish the file properly.
#pragma once

#include <string>
#include <thread>
#include <vector>
#include <sys/types.h>

struct VideoSettings {
    std::string path;
    int width = 800;
    int height = 600;
    int fps = 60;
    int audioRate = 48000;
    std::vector<std::string> extraArgs; // after the defaults, so they win
};

class VideoOutput {
public:
    VideoOutput() = default;
    ~VideoOutput();
    VideoOutput(const VideoOutput&) = delete;
    VideoOutput& operator=(const VideoOutput&) = delete;

    // The whole ffmpeg command line for the settings, program name first.
    static std::vector<std::string> commandLine(const VideoSettings& settings, int videoFd, int audioFd);
    // Whether an ffmpeg program can be found on PATH.
    static bool ffmpegFound();

    // Starts ffmpeg; false with one line in `error` when it cannot be started.
    bool start(const VideoSettings& settings, std::string& error);
    // The descriptors to write the frames and the sound to; -1 once closed.
    int videoFd() const { return video; }
    int audioFd() const { return audio; }
    // Ends the frames: ffmpeg then takes the rest of the sound without waiting for pictures.
    void closeVideo();
    // Hands the sound pipe over to whoever writes the sound, who closes it as soon as the sound is complete.
    int releaseAudioFd();
    // Closes both streams and waits for ffmpeg. False with one line in
    // `error` (ffmpeg's own last complaint and its status) when it failed;
    // the partial file is then removed.
    bool finish(std::string& error);

private:
    std::string path;
    pid_t child = -1;
    int video = -1;
    int audio = -1;
    int messages = -1;
    std::thread reader;
    std::string lastLine;
};
