// Writes the captured frames on a thread of its own while the next one is
// drawn: scaled to the output size, then as a PNG file, raw RGB24 on a
// descriptor (standard output) and raw RGB24 down a video's pipe, whichever
// are asked for. At most a few frames wait at a time, so a slow reader
// (ffmpeg encoding) sets the pace of the drawing.
#pragma once

#include "frame_scaler.h"
#include "png_output.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct FrameTargets {
    std::string framesDir; // PNG files, none when empty
    int rawFd = -1;        // raw frames, none when negative
    int videoFd = -1;      // the video's frame pipe, none when negative
};

class FrameWriter {
public:
    FrameWriter(const FrameTargets& targets, const FrameScaler& scaler);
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
    // Whether the failure was on the video's pipe (ffmpeg then knows why).
    bool videoFailed() const;
    long long pngFiles() const { return pngCount; }
    long long pngBytes() const { return pngTotal; }

private:
    struct Job {
        long long k;
        RgbImage frame;
    };
    void run();
    bool handle(const Job& job);

    FrameTargets targets;
    const FrameScaler& scaler;
    RgbImage scaled;
    std::vector<unsigned char> png;
    long long pngCount = 0;
    long long pngTotal = 0;

    mutable std::mutex guard;
    std::condition_variable changed;
    std::deque<Job> queue;
    std::vector<RgbImage> spare;
    bool busy = false;
    bool closing = false;
    std::string failure;
    bool failedOnVideo = false;
    std::thread worker;
};
