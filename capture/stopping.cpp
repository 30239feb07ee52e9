#include "stopping.h"

#include "output_files.h"
#include "wav_capture.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace stopping {

namespace {

std::atomic<int> firstSignal{0};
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
pid_t ffmpegGroup = -1;
OutputFile* video = nullptr;
int rawFd = -1;
long long rawFrameBytes = 0;
std::vector<std::string> incomplete;
std::vector<OutputFile*> removable;

sigset_t stopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

void say(const std::string& line)
{
    const std::string text = line + "\n";
    (void)!write(STDERR_FILENO, text.data(), text.size());
}

// The second signal. Nothing here waits on another thread except for a
// write into a regular file, which ends by itself.
[[noreturn]] void endAtOnce(int signal)
{
    std::vector<std::string> left;
    std::vector<std::string> removed;
    {
        std::lock_guard<std::mutex> lock(registry);
        if (ffmpegGroup > 0) {
            kill(-ffmpegGroup, SIGKILL);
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
            const off_t end = lseek(wav.fd, 0, SEEK_END);
            long long data = std::max(static_cast<long long>(end) - wav.headerBytes, 0LL);
            data -= data % SoundCapture::kBytesPerSampleFrame;
            const std::vector<Uint8> header = wavHeader(data, wav.rate, wav.rf64);
            const bool fixed = ftruncate(wav.fd, static_cast<off_t>(wav.headerBytes + data)) == 0 &&
                               pwrite(wav.fd, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size());
            left.push_back(wav.path + (fixed ? "" : " (its header could not be set)"));
        }
        struct stat info = {};
        if (rawFd >= 0 && fstat(rawFd, &info) == 0 && S_ISREG(info.st_mode) && rawFrameBytes > 0) {
            (void)!ftruncate(rawFd, info.st_size - info.st_size % rawFrameBytes);
        }
        left.insert(left.end(), incomplete.begin(), incomplete.end());
        for (OutputFile* file : removable) {
            if (file->discard()) {
                removed.push_back(file->path());
            }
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
    std::signal(signal, SIG_DFL);
    const sigset_t set = stopSignals();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(signal);
    _exit(128 + signal);
}

} // namespace

void start()
{
    const sigset_t set = stopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set] {
        for (;;) {
            int taken = 0;
            if (sigwait(&set, &taken) != 0) {
                continue;
            }
            int none = 0;
            if (!firstSignal.compare_exchange_strong(none, taken)) {
                endAtOnce(taken);
            }
        }
    }).detach();
}

int signal() { return firstSignal.load(); }

bool asked() { return firstSignal.load() != 0; }

const char* signalName(int signal) { return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal"; }

void unblockInChild()
{
    const sigset_t set = stopSignals();
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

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

void clearWav()
{
    std::lock_guard<std::mutex> lock(registry);
    wav.fd = -1;
}

void setFfmpeg(pid_t group, OutputFile* file)
{
    std::lock_guard<std::mutex> lock(registry);
    ffmpegGroup = group;
    video = file;
}

void clearFfmpeg()
{
    std::lock_guard<std::mutex> lock(registry);
    ffmpegGroup = -1;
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

void clearOutputs()
{
    std::lock_guard<std::mutex> lock(registry);
    wav.fd = -1;
    ffmpegGroup = -1;
    video = nullptr;
    rawFd = -1;
    incomplete.clear();
    removable.clear();
}

} // namespace stopping
