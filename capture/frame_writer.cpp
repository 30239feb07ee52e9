/*
 * Takes each drawn frame through scaling, PNG files, raw output and the video, either at once on
 * the caller's thread or on one worker fed through a short queue. One mutex guards the queue, the
 * spare pictures, the failure text, the flags and the held and whole counters, and one condition
 * variable wakes either side whenever any of them changes. write() blocks while the queue is full,
 * so the worker's pace sets the drawing's. Each handled frame's picture goes back to the spare
 * list for take() to hand out again.
 */
#include "frame_writer.h"

#include "output_files.h"
#include "stopping.h"
#include "video_output.h"

#include <cerrno>
#include <cstring>

namespace {

// How many frames may wait for the worker at once; the next write() blocks until one is taken.
constexpr std::size_t kQueued = 3;

} // namespace

bool FrameWriter::worthAThread(const FrameTargets& targets, const FrameScaler& scaler)
{
    return !targets.framesDir.empty() || targets.video != nullptr || scaler.needed();
}

FrameWriter::FrameWriter(const FrameTargets& targets, const FrameScaler& scaler, bool threaded)
    : targets(targets)
    , scaler(scaler)
    , threaded(threaded)
{
    if (threaded) {
        // Started in the body, after every member is built, so the worker never sees one half
        // made.
        worker = std::thread([this] { run(); });
    }
}

FrameWriter::~FrameWriter()
{
    {
        std::lock_guard<std::mutex> lock(guard);
        // Set under the lock so the worker cannot miss the wakeup; it still handles every queued
        // frame before returning.
        closing = true;
    }
    changed.notify_all();
    if (worker.joinable()) {
        worker.join();
    }
}

RgbImage FrameWriter::take()
{
    std::lock_guard<std::mutex> lock(guard);
    if (spare.empty()) {
        // No picture handed back yet: the first frames get an empty RgbImage.
        return {};
    }
    RgbImage image = std::move(spare.back());
    spare.pop_back();
    return image;
}

bool FrameWriter::write(long long k, RgbImage&& frame)
{
    if (!threaded) {
        Job job{k, std::move(frame)};
        // After a failure later frames are not handled, but their pictures still become spares.
        const bool ok = error().empty() && handle(job);
        std::lock_guard<std::mutex> lock(guard);
        spare.push_back(std::move(job.frame));
        return ok;
    }
    std::unique_lock<std::mutex> lock(guard);
    // Waits for a free slot, and stops waiting once the worker records a failure, so a caller is
    // not left blocked behind a dead output.
    changed.wait(lock, [this] { return queue.size() < kQueued || !failure.empty(); });
    if (!failure.empty()) {
        return false;
    }
    queue.push_back({k, std::move(frame)});
    changed.notify_all();
    return true;
}

bool FrameWriter::finish()
{
    std::unique_lock<std::mutex> lock(guard);
    // `busy` covers the frame the worker has taken off the queue but not finished; without it
    // finish() could return while that frame is still being written.
    changed.wait(lock, [this] { return (queue.empty() && !busy) || !failure.empty(); });
    return failure.empty();
}

std::string FrameWriter::error() const
{
    std::lock_guard<std::mutex> lock(guard);
    return failure;
}

bool FrameWriter::videoFailed() const
{
    std::lock_guard<std::mutex> lock(guard);
    return failedOnVideo;
}

bool FrameWriter::rawFailed() const
{
    std::lock_guard<std::mutex> lock(guard);
    return failedOnRaw;
}

long long FrameWriter::framesWritten() const
{
    std::lock_guard<std::mutex> lock(guard);
    return wholeFrames;
}

long long FrameWriter::framesHeld() const
{
    std::lock_guard<std::mutex> lock(guard);
    return heldFrames;
}

void FrameWriter::run()
{
    std::unique_lock<std::mutex> lock(guard);
    for (;;) {
        changed.wait(lock, [this] { return !queue.empty() || closing; });
        if (queue.empty()) {
            return;
        }
        Job job = std::move(queue.front());
        queue.pop_front();
        busy = true;
        // After a failure the remaining frames are drained unwritten, so write() and finish()
        // still get their wakeups.
        const bool skip = !failure.empty();
        // Unlocked during the write so the caller can queue the next frame while a slow PNG or
        // pipe write runs.
        lock.unlock();
        const bool ok = !skip && handle(job);
        lock.lock();
        busy = false;
        spare.push_back(std::move(job.frame));
        // Covers a false return that left no message of its own.
        if (!ok && failure.empty()) {
            failure = "a frame could not be written";
        }
        changed.notify_all();
    }
}

// On the writer's thread; `failure` is set under the lock by the caller's loop when this returns false.
bool FrameWriter::handle(Job& job)
{
    const RgbImage* frame = &job.frame;
    // The scaled copy is made only for PNG or raw output; the video scales job.frame itself, so a
    // video alone skips it.
    const bool others = !targets.framesDir.empty() || targets.rawFd >= 0;
    if (scaler.needed() && others) {
        scaler.scale(job.frame, scaled);
        frame = &scaled;
    }
    std::string problem;
    bool onVideo = false;
    bool onRaw = false;
    if (!targets.framesDir.empty()) {
        const std::string path = framePath(targets.framesDir, job.k);
        if (encodePng(*frame, PngEffort::Fast, png, problem)) {
            if (writeWholeFile(path, png, problem)) {
                ++pngCount;
                pngTotal += static_cast<long long>(png.size());
            }
        } else {
            // An encoding failure gets the path prefixed here; writeWholeFile's own message
            // already names it.
            problem = "cannot write " + path + ": " + problem;
        }
    }
    if (problem.empty() && targets.rawFd >= 0) {
        bool written = false;
        // For a regular file the write runs inside a stopping::FileWrite scope; otherwise the same
        // bytes go out without one.
        if (targets.rawIsFile) {
            stopping::FileWrite writing;
            written = writeAll(targets.rawFd, frame->pixels.data(), frame->pixels.size());
        } else {
            written = writeAll(targets.rawFd, frame->pixels.data(), frame->pixels.size());
        }
        if (written) {
            ++rawCount;
        } else {
            problem = std::string("cannot write the frames to standard output: ") + std::strerror(errno);
            onRaw = true;
        }
    }
    if (problem.empty()) {
        // Raised before the video gets the frame, so framesReady can release that frame's sound
        // ahead of its picture.
        long long ready = 0;
        {
            std::lock_guard<std::mutex> lock(guard);
            ready = ++heldFrames;
        }
        if (targets.framesReady) {
            targets.framesReady(ready);
        }
    }
    // The video takes the frame as drawn, and scales it itself.
    if (problem.empty() && targets.video != nullptr && !targets.video->sendFrame(std::move(job.frame))) {
        problem = targets.video->failure();
        onVideo = true;
    }
    if (problem.empty()) {
        std::lock_guard<std::mutex> lock(guard);
        ++wholeFrames;
        return true;
    }
    std::lock_guard<std::mutex> lock(guard);
    // Both callers stop calling handle() once failure is set, so this records the first failure
    // only, with the output it happened on.
    failure = problem;
    failedOnVideo = onVideo;
    failedOnRaw = onRaw;
    return false;
}
