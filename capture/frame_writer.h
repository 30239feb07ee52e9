// Writes the captured frames on a thread of its own while the next one is
// drawn: scaled to the output size, then as a PNG file, raw RGB24 on a
// descriptor (standard output), and handed to the video (which scales it on
// its own thread), whichever are asked for. At most a few frames wait at a
// time, so a slow reader (ffmpeg encoding) sets the pace of the drawing.
#pragma once

#include "frame_scaler.h"
#include "png_output.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class VideoOutput;

struct FrameTargets {
    std::string framesDir;        // PNG files, none when empty
    int rawFd = -1;               // raw frames, none when negative
    bool rawIsFile = false;       // whether rawFd is a regular file (then a second signal waits for a frame in progress)
    VideoOutput* video = nullptr; // the video, none when null
    // Called with the number of frames every other output holds, as the
    // last of them is about to be handed to the video (or is whole, with
    // no video): the sound of those frames may go to ffmpeg ahead of that
    // one picture and no further, so an output that fails leaves the video
    // with the sound of the pictures it has. On the writer's thread.
    std::function<void(long long)> framesReady;
};

class FrameWriter {
public:
    // Whether a thread of its own pays: for PNG files, scaling and a video
    // (work, or a reader that makes the writes wait, to overlap with the
    // drawing); not for raw frames alone, where handing each frame over costs
    // more processor time than the write itself.
    static bool worthAThread(const FrameTargets& targets, const FrameScaler& scaler);
    // With `threaded` false every frame is written at once, on the caller's thread.
    FrameWriter(const FrameTargets& targets, const FrameScaler& scaler, bool threaded = true);
    ~FrameWriter();
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

    // A picture to draw the next frame into; hand it back with write().
    RgbImage take();
    // Queues frame k for writing; false once a write has failed.
    bool write(long long k, RgbImage&& frame);
    // Waits until every queued frame is written; false when a write failed.
    bool finish();
    // The failure, one line; empty while all is well.
    std::string error() const;
    // Whether the failure was on the video's pipe (ffmpeg then knows why), or on the raw frames.
    bool videoFailed() const;
    bool rawFailed() const;
    // Frames written whole to every target, in order.
    long long framesWritten() const;
    // Frames every target but the video holds (the video may have failed on the last of them).
    long long framesHeld() const;
    long long pngFiles() const { return pngCount; }
    long long pngBytes() const { return pngTotal; }
    // Frames written whole as raw frames.
    long long rawFrames() const { return rawCount; }

private:
    struct Job {
        long long k;
        RgbImage frame;
    };
    void run();
    bool handle(Job& job);

    FrameTargets targets;
    const FrameScaler& scaler;
    RgbImage scaled;
    std::vector<unsigned char> png;
    long long pngCount = 0;
    long long pngTotal = 0;
    long long rawCount = 0;

    mutable std::mutex guard;
    std::condition_variable changed;
    std::deque<Job> queue;
    std::vector<RgbImage> spare;
    bool busy = false;
    bool closing = false;
    std::string failure;
    bool failedOnVideo = false;
    bool failedOnRaw = false;
    long long wholeFrames = 0;
    long long heldFrames = 0;
    bool threaded;
    std::thread worker;
};
