#include "video_output.h"

#include "output_files.h"
#include "platform.h"
#include "stopping.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <sstream>

namespace {

constexpr std::size_t kKeptMessageBytes = 65536;
constexpr std::chrono::milliseconds kWatchInterval{100};

// Writes into ffmpeg's pipes in progress, from every thread.
std::atomic<int> writesWaiting{0};
// x264's slow preset with -tune animation asks for 10; four keep 1080p60 at level 4.2.
constexpr int kMostReferences = 4;
constexpr int kMostBFrames = 2;
// x264 starts one and a half threads a core, each holding frames of its
// own: a bound keeps 2160p under 1.5 GB on a machine of many cores too.
constexpr unsigned kMostEncoderThreads = 4;

void closeFd(int& fd)
{
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

// ffmpeg's lines that only say that something else went wrong.
bool saysOnlyThatItFailed(const std::string& line)
{
    static const char* const wrappers[] = {"Error initializing output stream", "Conversion failed!",
                                           "Error splitting the argument list", "Could not write header for output file",
                                           "Exiting normally", "Error while filtering", "Error closing file"};
    for (const char* wrapper : wrappers) {
        if (line.find(wrapper) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The line of ffmpeg's output that best says why it failed. ffmpeg tags
// each line with its level ("-loglevel level+..."): among its errors the
// first that is not a wrapper, without the "[muxer @ 0x...] " it may begin
// with, is the cause, and what follows only reports it; the first wrapper
// when there is nothing else. Untagged text (from the program that could
// not start ffmpeg) is taken as it is, last line first.
std::string reasonIn(const std::string& text)
{
    static const char* const errorTags[] = {"[error] ", "[fatal] ", "[panic] "};
    std::string chosen;
    std::string wrapper;
    std::string untagged;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t to = text.find_first_of("\r\n", from);
        to = to == std::string::npos ? text.size() : to;
        std::string line = text.substr(from, to - from);
        from = to + 1;
        const std::size_t end = line.find_last_not_of(" -");
        line = end == std::string::npos ? "" : line.substr(0, end + 1);
        bool tagged = false;
        bool anError = false;
        // "[mp4 @ 0x55...] [error] text": the context, then the level.
        while (!line.empty() && line[0] == '[') {
            const std::size_t close = line.find("] ");
            if (close == std::string::npos) {
                break;
            }
            const std::string tag = line.substr(0, close + 2);
            if (tag.find(" @ ") == std::string::npos) {
                tagged = true;
                for (const char* errorTag : errorTags) {
                    anError = anError || tag == errorTag;
                }
            }
            line.erase(0, close + 2);
        }
        if (line.empty()) {
            continue;
        }
        if (!tagged) {
            untagged = line;
        } else if (anError && !saysOnlyThatItFailed(line) && chosen.empty()) {
            chosen = line;
        } else if (anError && wrapper.empty()) {
            wrapper = line;
        }
    }
    if (!chosen.empty()) {
        return chosen;
    }
    return wrapper.empty() ? untagged : wrapper;
}

// The value of a -loglevel of the user's own, with the level tags that reasonIn() reads kept on.
std::string withLevelTags(const std::string& value)
{
    if (value.find("level") != std::string::npos) {
        return value;
    }
    return (value[0] == '+' || value[0] == '-' ? "+level" : "level+") + value;
}

// Every `from` in text replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); !from.empty() && at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::string fpsText(const VideoSettings& s)
{
    return s.fpsDenominator == 1 ? std::to_string(s.fpsNumerator)
                                 : std::to_string(s.fpsNumerator) + "/" + std::to_string(s.fpsDenominator);
}

std::string levelText(int level) { return std::to_string(level / 10) + "." + std::to_string(level % 10); }

// What the finished file lacks, or an empty string: it must have a sound
// stream and a video stream of exactly `frames` frames.
std::string checkFinished(const std::string& path, long long frames)
{
    const std::string ffprobe = platform::findProgram("ffprobe");
    if (ffprobe.empty()) {
        return ""; // nothing to read it back with: the exit status has to do
    }
    std::string text;
    if (!platform::runForOutput({ffprobe, "-v", "error", "-count_packets", "-show_entries",
                                 "stream=codec_type,nb_read_packets", "-of", "csv=p=0", ffmpegName(path)},
                                text)) {
        return "ffprobe cannot read the file it left";
    }
    long long videoFrames = -1;
    bool sound = false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("video,", 0) == 0) {
            videoFrames = std::atoll(line.c_str() + 6);
        } else if (line.rfind("audio,", 0) == 0) {
            sound = true;
        }
    }
    if (videoFrames != frames) {
        return "the file it left has " + std::to_string(std::max(videoFrames, 0LL)) + " of the " + std::to_string(frames) + " frames";
    }
    return sound ? "" : "the file it left has no sound";
}

} // namespace

std::string ffmpegName(const std::string& path) { return "file:" + path; }

unsigned encoderThreads(unsigned cores) { return std::min(kMostEncoderThreads, std::max(1u, cores * 3 / 2)); }

bool sendToFfmpeg(int fd, const void* data, std::size_t size)
{
    ++writesWaiting;
    const bool sent = writeAll(fd, data, size);
    const int reason = errno;
    --writesWaiting;
    errno = reason;
    return sent;
}

int h264Level(int width, int height, double fps)
{
    struct Level {
        int level;
        double macroblocksPerSecond;
        int frameMacroblocks;
    };
    static const Level levels[] = {{42, 522240, 8704}, {51, 983040, 36864}, {52, 2073600, 36864}, {60, 4177920, 139264}, {61, 8355840, 139264}, {62, 16711680, 139264}};
    const int macroblocks = ((width + 15) / 16) * ((height + 15) / 16);
    for (const Level& l : levels) {
        if (macroblocks <= l.frameMacroblocks && macroblocks * fps <= l.macroblocksPerSecond) {
            return l.level;
        }
    }
    return 62;
}

int h264References(int level, int width, int height, int most)
{
    const int dpbMacroblocks = level <= 42 ? 32768 : level <= 50 ? 110400
        : level <= 52                                            ? 184320
                                                                 : 696320;
    const int macroblocks = ((width + 15) / 16) * ((height + 15) / 16);
    return std::max(1, std::min({most, dpbMacroblocks / macroblocks, 16}));
}

VideoOutput::~VideoOutput()
{
    if (child > 0) {
        std::string ignored;
        finish(-1, ignored);
    }
}

std::vector<std::string> VideoOutput::commandLine(const VideoSettings& s, int videoFd, int audioFd)
{
    const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
    const double fps = static_cast<double>(s.fpsNumerator) / s.fpsDenominator;
    const bool master = s.quality == VideoQuality::Master;
    // Full chroma for the master; 4:2:0 as every player takes it otherwise.
    std::string filter = s.filter.empty() ? "" : s.filter + ",";
    filter += "scale=out_color_matrix=bt709:out_range=tv:flags=accurate_rnd+full_chroma_int";
    std::vector<std::string> args = {
        "ffmpeg", "-hide_banner", "-nostdin", "-nostats", "-loglevel", "level+error", "-y",
        // The frames: exactly what the capture writes.
        "-f", "rawvideo", "-pixel_format", "rgb24", "-video_size", size, "-framerate", fpsText(s),
        // Nothing to guess about these inputs: no probing, which would wait for data.
        "-probesize", "32", "-analyzeduration", "0", "-thread_queue_size", "2",
        "-i", "pipe:" + std::to_string(videoFd),
        // The sound: 16-bit stereo at the rate the capture resampled it to.
        "-f", "s16le", "-ar", std::to_string(s.audioRate), "-ac", "2", "-probesize", "32", "-analyzeduration", "0",
        "-i", "pipe:" + std::to_string(audioFd),
        "-map", "0:v", "-map", "1:a",
        "-vf", filter,
        "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv"};
    if (master) {
        // Without loss: only the conversion to 8-bit YUV stays (within one level of the frames).
        args.insert(args.end(), {"-c:v", "libx264", "-preset", "medium", "-qp", "0", "-pix_fmt", "yuv444p"});
    } else {
        // Quality that keeps the thin letters and the ripple clean; a closed
        // GOP of half a second, two B-frames at most and the references the
        // level allows, as upload guides ask; fewer frames looked ahead than
        // the preset's 50 and at most four threads, which hold 2160p well
        // under 1.5 GB.
        const int level = h264Level(s.width, s.height, fps);
        const int gop = std::max(1, static_cast<int>(std::lround(fps / 2)));
        args.insert(args.end(), {"-c:v", "libx264", "-preset", "slow", "-crf", "18", "-tune", "animation", "-pix_fmt", "yuv420p", "-level:v", levelText(level), "-refs", std::to_string(h264References(level, s.width, s.height, kMostReferences)), "-bf", std::to_string(kMostBFrames), "-g", std::to_string(gop), "-keyint_min", std::to_string(gop), "-sc_threshold", "0", "-flags", "+cgop", "-rc-lookahead", "10", "-threads", std::to_string(encoderThreads(std::thread::hardware_concurrency()))});
    }
    args.insert(args.end(), {"-c:a", "aac", "-b:a", "384k",
                             // The index at the front, so a site can start playing before it has the whole file.
                             "-movflags", "+faststart"});
    for (std::size_t i = 0; i < s.extraArgs.size(); ++i) {
        const std::string& word = s.extraArgs[i];
        const bool logLevel = (word == "-loglevel" || word == "-v") && i + 1 < s.extraArgs.size() && !s.extraArgs[i + 1].empty();
        args.push_back(word);
        if (logLevel) {
            args.push_back(withLevelTags(s.extraArgs[++i]));
        }
    }
    // Only ever a file of that very name: not an option (-x.mp4), not
    // another protocol (pipe:1, or file:x.mp4 meaning x.mp4).
    args.push_back(ffmpegName(s.path));
    return args;
}

bool VideoOutput::ffmpegFound() { return !platform::findProgram("ffmpeg").empty(); }

bool VideoOutput::tryOut(const VideoSettings& settings, std::string& error)
{
    const std::string made = platform::makeTemporaryFolder();
    if (made.empty()) {
        error = std::string("--video: cannot make a temporary folder to try ffmpeg in: ") + std::strerror(errno);
        return false;
    }
    // A second signal during the trial removes the folder too.
    stopping::setTemporaryFolder(made);
    VideoSettings trial = settings;
    trial.path = made + "/trial" + std::filesystem::u8path(settings.path).extension().u8string();
    VideoOutput video;
    bool ok = video.start(trial, nullptr, error);
    if (ok) {
        // A moment of silence first (it fits in the pipe), then one black frame.
        const std::vector<char> silence(static_cast<std::size_t>(trial.audioRate) / 50 * 4, 0);
        const std::vector<char> black(static_cast<std::size_t>(trial.width) * trial.height * 3, 0);
        sendToFfmpeg(video.audio, silence.data(), silence.size());
        closeFd(video.audio);
        sendToFfmpeg(video.video, black.data(), black.size());
        ok = video.finish(1, error);
    }
    std::error_code ignored;
    std::filesystem::remove_all(made, ignored);
    stopping::setTemporaryFolder("");
    if (!ok) {
        // The trial file's name means nothing to the user: name theirs.
        error = replaced(error, trial.path, settings.path);
    }
    return ok;
}

bool VideoOutput::start(const VideoSettings& settings, OutputFile* file, std::string& error)
{
    path = settings.path;
    platform::Child started;
    if (!platform::startWithPipes(commandLine(settings, platform::kChildVideoFd, platform::kChildAudioFd), started, error)) {
        error = "--video: cannot start ffmpeg: " + error;
        return false;
    }
    child = started.id;
    // A second signal ends it, the trial's too (with no file of the user's).
    stopping::setFfmpeg(child, file);
    registered = true;
    video = started.video;
    audio = started.audio;
    messages = started.messages;
    // ffmpeg's complaints, kept to be told as one line when it fails.
    reader = std::thread([this] {
        char buffer[4096];
        for (;;) {
            const ssize_t got = read(messages, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                break;
            }
            said.append(buffer, static_cast<std::size_t>(got));
            if (said.size() > kKeptMessageBytes) {
                said.erase(0, said.size() - kKeptMessageBytes / 2);
            }
        }
    });
    watchEnds = false;
    stalled = false;
    watchdog = std::thread([this] { watch(); });
    return true;
}

void VideoOutput::watch()
{
    using Clock = std::chrono::steady_clock;
    // What ffmpeg had used at each look while the capture waited on it,
    // back to the last look at least kStallSeconds old.
    std::deque<std::pair<Clock::time_point, long long>> looks;
    const auto window = std::chrono::seconds(kStallSeconds);
    std::unique_lock<std::mutex> lock(watchGuard);
    while (!watchMoved.wait_for(lock, kWatchInterval, [this] { return watchEnds; })) {
        if (writesWaiting.load() == 0 && !awaitingEnd.load()) {
            looks.clear();
            continue;
        }
        const Clock::time_point now = Clock::now();
        const long long used = platform::busyTime(child);
        looks.emplace_back(now, used);
        while (looks.size() > 1 && now - looks[1].first >= window) {
            looks.pop_front();
        }
        const auto waited = now - looks.front().first;
        if (waited < window) {
            continue;
        }
        const long long waitedMicroseconds = std::chrono::duration_cast<std::chrono::microseconds>(waited).count();
        const bool unknown = used < 0 || looks.front().second < 0;
        if (unknown || (used - looks.front().second) * 100 < waitedMicroseconds) {
            // Ended, its pipes break: every write waiting on them returns.
            stalled = true;
            platform::kill(child);
            return;
        }
    }
}

void VideoOutput::stopWatching()
{
    {
        std::lock_guard<std::mutex> lock(watchGuard);
        watchEnds = true;
    }
    watchMoved.notify_all();
    if (watchdog.joinable()) {
        watchdog.join();
    }
}

void VideoOutput::closeVideo() { closeFd(video); }

int VideoOutput::releaseAudioFd()
{
    const int fd = audio;
    audio = -1;
    return fd;
}

bool VideoOutput::finish(long long frames, std::string& error)
{
    closeVideo();
    closeFd(audio);
    if (child <= 0) {
        return true;
    }
    awaitingEnd = true;
    const platform::Ending ending = platform::waitFor(child, [this] {
        // Before the process is reaped: its number still names it.
        stopWatching();
        awaitingEnd = false;
        if (registered) {
            stopping::clearFfmpeg();
            registered = false;
        }
    });
    child = -1;
    if (reader.joinable()) {
        reader.join();
    }
    closeFd(messages);
    // ffmpeg names the file as it was handed over; the user knows it by its own name.
    const std::string reason = replaced(reasonIn(said), ffmpegName(path), path);
    if (stalled.load()) {
        error = "--video: ffmpeg could not make " + path + ": " + (reason.empty() ? "it stopped reading without a word" : reason) + " (it stopped reading for " + std::to_string(kStallSeconds) + " s and was ended)";
        return false;
    }
    if (!ending.exited || ending.status != 0) {
        const std::string how = (ending.exited ? "status " : "signal ") + std::to_string(ending.status);
        error = "--video: ffmpeg could not make " + path + ": " + (reason.empty() ? "no reason given" : reason) + " (" + how + ")";
        return false;
    }
    if (frames < 0) {
        return true;
    }
    const std::string lacks = checkFinished(path, frames);
    if (lacks.empty()) {
        return true;
    }
    error = "--video: ffmpeg could not make " + path + ": " + (reason.empty() ? lacks : reason + " (" + lacks + ")");
    return false;
}
