/*
 * Handles the stop signals for the capture. The first signal is only recorded, for the capture to
 * poll through asked(). A second signal ends the process at once, after leaving each registered
 * output consistent or removing it. The capture registers its WAV file, ffmpeg child and its video
 * file, raw file, names to report, removable files and temporary folder under the registry lock.
 * Writers hold FileWrite so that endAtOnce waits for any running write before it truncates files
 * and fixes headers. settle() blocks while endAtOnce is running.
 */
#include "stopping.h"

#include "output_files.h"
#include "platform.h"
#include "wav_capture.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

namespace stopping {

namespace {

// Zero until the first signal arrives, then that signal's number.
std::atomic<int> firstSignal{0};
// Held by the second signal from its start to the process's end.
std::mutex ending;
// Taken shared by each FileWrite and exclusively by endAtOnce, which never releases it, so no
// write starts after that point.
std::shared_mutex fileWrites;

// Everything below is read by the signal thread under this lock only. No
// code holds it while it holds a FileWrite.
std::mutex registry;
struct {
    int fd = -1;
    std::string path;
    long long headerBytes = 0;
    int rate = 0;
    bool rf64 = false;
} wav;
std::intptr_t ffmpegProcess = -1;
OutputFile* video = nullptr;
int rawFd = -1;
long long rawFrameBytes = 0;
std::vector<std::string> incomplete;
std::vector<OutputFile*> removable;
std::string temporaryFolder;

void say(const std::string& line)
{
    const std::string text = line + "\n";
    (void)!write(STDERR_FILENO, text.data(), text.size());
}

// The second signal. Nothing here waits on another thread except for a
// write into a regular file, which ends by itself.
[[noreturn]] void endAtOnce(int signal)
{
    // Never unlocked, so any later settle() waits here until the process ends.
    ending.lock();
    std::vector<std::string> left;
    std::vector<std::string> removed;
    {
        std::lock_guard<std::mutex> lock(registry);
        // ffmpeg is killed before taking fileWrites, since a write into its pipe might otherwise
        // never end.
        if (ffmpegProcess > 0) {
            platform::kill(ffmpegProcess);
            if (video != nullptr) {
                if (video->discard()) {
                    removed.push_back(video->path());
                } else {
                    left.push_back(video->path() + " (unfinished: it will not play)");
                }
            }
        }
    }
    fileWrites.lock();
    {
        std::lock_guard<std::mutex> lock(registry);
        if (wav.fd >= 0) {
            // The data length is the file size minus the header, never below zero, cut to whole
            // sample frames; for example, 1,006 bytes with 4-byte frames would become 1,004.
            long long data = std::max(platform::fileId(wav.fd).size - wav.headerBytes, 0LL);
            data -= data % SoundCapture::kBytesPerSampleFrame;
            const std::vector<Uint8> header = wavHeader(data, wav.rate, wav.rf64);
            // The file is cut to the header plus the whole frames, and then the header for that
            // length is written at offset 0.
            const bool fixed = ftruncate(wav.fd, static_cast<off_t>(wav.headerBytes + data)) == 0 && platform::writeAt(wav.fd, header.data(), header.size(), 0);
            left.push_back(wav.path + (fixed ? "" : " (its header could not be set)"));
        }
        const platform::FileId raw = rawFd >= 0 ? platform::fileId(rawFd) : platform::FileId();
        // Only a regular raw file is cut to whole frames; for example, 2,000,000 bytes with
        // 921,600-byte frames becomes 1,843,200.
        if (raw.regular && rawFrameBytes > 0) {
            (void)!ftruncate(rawFd, static_cast<off_t>(raw.size - raw.size % rawFrameBytes));
        }
        left.insert(left.end(), incomplete.begin(), incomplete.end());
        for (OutputFile* file : removable) {
            if (file->discard()) {
                removed.push_back(file->path());
            }
        }
        if (!temporaryFolder.empty()) {
            std::error_code ignored;
            // The error_code overload is used so a failed removal does not throw.
            std::filesystem::remove_all(temporaryFolder, ignored);
        }
    }
    std::string line = std::string("stopped at once by a second ") + signalName(signal);
    const auto list = [](const std::vector<std::string>& names) {
        std::string text;
        for (const std::string& name : names) {
            text += (text.empty() ? "" : ", ") + name;
        }
        return text;
    };
    if (!left.empty()) {
        line += "; left incomplete, each consistent: " + list(left);
    }
    if (!removed.empty()) {
        line += "; removed unfinished: " + list(removed);
    }
    say(line);
    platform::endBySignal(signal);
}

void taken(int signal)
{
    int none = 0;
    // Only the first signal replaces the zero, and any later signal, even the same one, ends the
    // process at once.
    if (!firstSignal.compare_exchange_strong(none, signal)) {
        endAtOnce(signal);
    }
}

} // namespace

void start() { platform::takeStopSignals(taken); }

int signal() { return firstSignal.load(); }

bool asked() { return firstSignal.load() != 0; }

// Returns at once unless endAtOnce holds `ending`, in which case it blocks until the process ends.
void settle() { std::lock_guard<std::mutex> lock(ending); }

const char* signalName(int signal)
{
    if (signal == SIGINT) {
        return "SIGINT";
    }
#ifdef SIGHUP
    if (signal == SIGHUP) {
        return "SIGHUP";
    }
#endif
    return signal == SIGTERM ? "SIGTERM" : "a signal";
}

// Many writers may hold this together, but each one blocks once endAtOnce has taken the exclusive
// lock.
FileWrite::FileWrite() { fileWrites.lock_shared(); }

FileWrite::~FileWrite() { fileWrites.unlock_shared(); }

void setWav(int fd, const std::string& path, long long headerBytes, int rate, bool rf64)
{
    std::lock_guard<std::mutex> lock(registry);
    wav.fd = fd;
    wav.path = path;
    wav.headerBytes = headerBytes;
    wav.rate = rate;
    wav.rf64 = rf64;
}

void clearWav(bool cutShort)
{
    std::lock_guard<std::mutex> lock(registry);
    if (wav.fd >= 0 && cutShort) {
        incomplete.push_back(wav.path);
    }
    // With fd set to -1, a second signal no longer touches this file; a cut-short file is instead
    // reported by name.
    wav.fd = -1;
}

void setFfmpeg(std::intptr_t process, OutputFile* file)
{
    std::lock_guard<std::mutex> lock(registry);
    ffmpegProcess = process;
    video = file;
}

void clearFfmpeg()
{
    std::lock_guard<std::mutex> lock(registry);
    ffmpegProcess = -1;
}

void setRawFile(int fd, long long frameBytes)
{
    std::lock_guard<std::mutex> lock(registry);
    rawFd = fd;
    rawFrameBytes = frameBytes;
}

void noteIncomplete(const std::string& name)
{
    std::lock_guard<std::mutex> lock(registry);
    incomplete.push_back(name);
}

void removeWhenCut(OutputFile* file)
{
    std::lock_guard<std::mutex> lock(registry);
    removable.push_back(file);
}

void setTemporaryFolder(const std::string& path)
{
    std::lock_guard<std::mutex> lock(registry);
    temporaryFolder = path;
}

// Drops every registration except the temporary folder.
void clearOutputs()
{
    std::lock_guard<std::mutex> lock(registry);
    wav.fd = -1;
    ffmpegProcess = -1;
    video = nullptr;
    rawFd = -1;
    incomplete.clear();
    removable.clear();
}

} // namespace stopping
