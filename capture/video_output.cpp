#include "video_output.h"

#include "frame_scaler.h"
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
constexpr std::size_t kKeptErrorBytes = 16384;
// How often the watchdog looks, and the gap between two looks that means the
// capture itself was stopped or kept from running.
constexpr std::chrono::milliseconds kWatchInterval{250};
constexpr std::chrono::milliseconds kWatchGap{1500};
// How long a pipe full of pictures and an empty one of sound must last
// before more frames are held for ffmpeg, and how much they may hold at most.
constexpr std::chrono::milliseconds kStarvedFor{50};
constexpr std::size_t kMostHeldBytes = 768u << 20;
// How long the feeder sleeps between tries when a pipe is full.
constexpr int kRoomWaitMs = 5;
// The trial's frames and sound: enough for any muxer to see both streams.
constexpr int kTrialFrames = 3;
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

// Whether an untagged line is an encoder's own report of its settings
// (x265 prints "x265 [info]: ..." itself, past ffmpeg's levels), never a reason.
bool saysOnlyHowItWorks(const std::string& line)
{
    static const char* const levels[] = {" [info]", " [warning]", " [debug]", " [full]"};
    for (const char* level : levels) {
        if (line.find(level) != std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace

// The line of ffmpeg's output that best says why it failed. ffmpeg tags
// each line with its level ("-loglevel level+..."): among its errors the
// first that is not a wrapper, without the "[muxer @ 0x...] " it may begin
// with, is the cause, and what follows only reports it; the first wrapper
// when there is nothing else. Untagged text (from the program that could
// not start ffmpeg) is taken as it is, last line first, unless it is an
// encoder's report of its settings.
std::string ffmpegReason(const std::string& text)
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
            untagged = saysOnlyHowItWorks(line) ? untagged : line;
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

namespace {

// The value of a -loglevel of the user's own, with the level tags that ffmpegReason() reads kept on.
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

std::string chosenVideoEncoder(const std::vector<std::string>& args)
{
    std::string chosen;
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        const std::string& word = args[i];
        // -c and -codec with no stream, or with one of video (v, v:0, ...); -vcodec.
        const std::size_t colon = word.find(':');
        const std::string name = word.substr(0, colon);
        const std::string stream = colon == std::string::npos ? "" : word.substr(colon + 1);
        const bool video = stream.empty() || stream == "v" || stream.rfind("v:", 0) == 0;
        if (((name == "-c" || name == "-codec") && video) || word == "-vcodec") {
            chosen = args[i + 1];
        }
    }
    return chosen;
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
    stopFeeding();
}

std::vector<std::string> VideoOutput::commandLine(const VideoSettings& s, int videoFd, int audioFd)
{
    const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
    const double fps = static_cast<double>(s.fpsNumerator) / s.fpsDenominator;
    const bool master = s.quality == VideoQuality::Master;
    const std::string encoder = chosenVideoEncoder(s.extraArgs);
    const bool x264 = encoder.empty() || encoder == "libx264";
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
    if (!x264) {
        // Another encoder: the settings below are x264's (a -level of 4.2 is
        // a version to ffv1); only the pixel format stays.
        args.insert(args.end(), {"-pix_fmt", master ? "yuv444p" : "yuv420p"});
    } else if (master) {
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

VideoOutput::Trial VideoOutput::tryOut(const VideoSettings& settings, std::string& error)
{
    const std::string made = platform::makeTemporaryFolder();
    if (made.empty()) {
        error = std::string("--video: cannot make a temporary folder to try ffmpeg in: ") + std::strerror(errno);
        return Trial::Failed;
    }
    // A second signal during the trial removes the folder too.
    stopping::setTemporaryFolder(made);
    VideoSettings trial = settings;
    trial.path = made + "/trial" + std::filesystem::u8path(settings.path).extension().u8string();
    // A stream is tried as a stream: a muxer that must go back to write its
    // index refuses a named pipe, as it would refuse the user's.
    std::atomic<bool> drained{false};
    std::thread drain;
    if (settings.stream && platform::makeNamedPipe(trial.path) == 0) {
        drain = std::thread([&trial, &drained] { platform::drainNamedPipe(trial.path, drained); });
    } else {
        trial.stream = false;
    }
    trial.readBack = !trial.stream;
    VideoOutput video;
    Trial result = Trial::Accepted;
    if (!video.start(trial, nullptr, error)) {
        result = Trial::Failed;
    } else {
        RgbImage black;
        black.width = trial.width;
        black.height = trial.height;
        black.pixels.assign(static_cast<std::size_t>(trial.width) * trial.height * 3, 0);
        const long long samples = static_cast<long long>(trial.audioRate) * kTrialFrames * trial.fpsDenominator / trial.fpsNumerator;
        const std::vector<char> silence(static_cast<std::size_t>(samples) * 4, 0);
        video.sendSound(silence.data(), silence.size());
        video.endSound();
        for (int k = 0; k < kTrialFrames; ++k) {
            RgbImage frame = black;
            video.sendFrame(std::move(frame));
        }
        if (!video.finish(kTrialFrames, error)) {
            // Options it took, then a stop for want of time or a program that
            // would not run, are not the user's options refused.
            result = video.stalled.load() || error.find("(status 127)") != std::string::npos ? Trial::Failed : Trial::Refused;
        }
    }
    drained = true;
    if (drain.joinable()) {
        drain.join();
    }
    std::error_code ignored;
    std::filesystem::remove_all(made, ignored);
    stopping::setTemporaryFolder("");
    if (result != Trial::Accepted) {
        // The trial file's name means nothing to the user: name theirs.
        error = replaced(error, trial.path, settings.path);
        error = replaced(error, std::to_string(kTrialFrames) + " frames", "the trial's " + std::to_string(kTrialFrames) + " frames");
    }
    return result;
}

bool VideoOutput::start(const VideoSettings& settings, OutputFile* file, std::string& error, const FrameScaler* frameScaler)
{
    path = settings.path;
    readBack = settings.readBack;
    scaler = frameScaler;
    std::vector<std::string> args = commandLine(settings, platform::kChildVideoFd, platform::kChildAudioFd);
    // The very program ffmpegFound() found, never a folder of that name.
    args[0] = platform::findProgram("ffmpeg");
    if (args[0].empty()) {
        error = platform::kNoFfmpeg;
        return false;
    }
    platform::Child started;
    if (!platform::startWithPipes(args, started, error)) {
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
    platform::makeNonBlocking(video);
    platform::makeNonBlocking(audio);
    reader = std::thread([this] { readMessages(); });
    feeder = std::thread([this] { feed(); });
    return true;
}

// ffmpeg's complaints, kept to be told as one line when it fails: its first
// error lines, and the last of everything it said, in whole lines.
void VideoOutput::readMessages()
{
    char buffer[4096];
    std::string line;
    for (;;) {
        const ssize_t got = read(messages, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        for (ssize_t i = 0; i < got; ++i) {
            line += buffer[i];
            if (buffer[i] != '\n' && buffer[i] != '\r') {
                continue;
            }
            const bool error = line.find("[error] ") != std::string::npos || line.find("[fatal] ") != std::string::npos || line.find("[panic] ") != std::string::npos;
            if (error && errors.size() + line.size() <= kKeptErrorBytes) {
                errors += line;
            }
            said += line;
            line.clear();
        }
        if (said.size() > kKeptMessageBytes) {
            const std::size_t cut = said.find('\n', said.size() - kKeptMessageBytes / 2);
            said.erase(0, cut == std::string::npos ? said.size() : cut + 1);
        }
    }
    said += line;
}

bool VideoOutput::sendFrame(RgbImage&& frame)
{
    std::unique_lock<std::mutex> lock(guard);
    moved.wait(lock, [this] { return frames.size() < mostFrames || broken != 0 || video < 0; });
    if (broken != 0 || video < 0) {
        return false;
    }
    frames.push_back(std::move(frame));
    moved.notify_all();
    return true;
}

bool VideoOutput::sendSound(const void* bytes, std::size_t size)
{
    std::lock_guard<std::mutex> lock(guard);
    if (broken != 0 || audio < 0) {
        return false;
    }
    const unsigned char* from = static_cast<const unsigned char*>(bytes);
    sound.insert(sound.end(), from, from + size);
    moved.notify_all();
    return true;
}

void VideoOutput::endFrames()
{
    std::lock_guard<std::mutex> lock(guard);
    framesEnded = true;
    moved.notify_all();
}

void VideoOutput::endSound()
{
    std::lock_guard<std::mutex> lock(guard);
    soundEnded = true;
    moved.notify_all();
}

long long VideoOutput::framesTaken() const
{
    std::lock_guard<std::mutex> lock(guard);
    return framesDone;
}

std::string VideoOutput::failure() const
{
    std::lock_guard<std::mutex> lock(guard);
    return std::string("--video: cannot send the frames to ffmpeg: ") + std::strerror(broken != 0 ? broken : EPIPE);
}

// The watchdog's memory: since when ffmpeg has taken nothing, and what it had used then.
struct VideoOutput::Watch {
    using Clock = std::chrono::steady_clock;
    Clock::time_point lastLook = Clock::now();
    Clock::time_point since = lastLook;
    long long bytes = -1;
    long long busy = -1;
};

void VideoOutput::feed()
{
    Watch watch;
    RgbImage scaled;
    const RgbImage* picture = nullptr; // the frame on its way, and how much of it has gone
    RgbImage unscaled;
    std::size_t pictureSent = 0;
    using Clock = std::chrono::steady_clock;
    Clock::time_point starvedSince = Clock::time_point::max();
    std::unique_lock<std::mutex> lock(guard);
    for (;;) {
        if (feedingEnds) {
            return;
        }
        if (picture == nullptr && !frames.empty() && video >= 0) {
            unscaled = std::move(frames.front());
            frames.pop_front();
            moved.notify_all();
            lock.unlock();
            picture = &unscaled;
            if (scaler != nullptr && scaler->needed()) {
                scaler->scale(unscaled, scaled);
                picture = &scaled;
            }
            pictureSent = 0;
            lock.lock();
        }
        if (broken == 0 && picture == nullptr && frames.empty() && framesEnded && video >= 0) {
            close(video);
            video = -1;
            moved.notify_all();
        }
        if (broken == 0 && sound.empty() && soundEnded && audio >= 0) {
            close(audio);
            audio = -1;
            moved.notify_all();
        }
        const bool picturePending = broken == 0 && picture != nullptr && video >= 0;
        const bool soundPending = broken == 0 && !sound.empty() && audio >= 0;
        const bool watching = picturePending || soundPending || awaitingEnd;
        // Once the watchdog has ended ffmpeg its pipes are broken, and the writes say so.
        look(watch, watching);
        if (!picturePending && !soundPending) {
            starvedSince = Clock::time_point::max();
            moved.wait_for(lock, watching ? kWatchInterval : kWatchInterval * 4);
            continue;
        }
        // Both written without waiting, whichever has room.
        const int videoFd = video;
        const int audioFd = audio;
        std::vector<unsigned char> soundNow;
        if (soundPending) {
            soundNow.swap(sound);
        }
        lock.unlock();
        long long pictureTaken = 0;
        long long soundTaken = 0;
        int failed = 0;
        if (picturePending) {
            pictureTaken = platform::writeNow(videoFd, picture->pixels.data() + pictureSent, picture->pixels.size() - pictureSent);
            failed = pictureTaken < 0 ? errno : 0;
        }
        if (soundPending && failed == 0) {
            soundTaken = platform::writeNow(audioFd, soundNow.data(), soundNow.size());
            failed = soundTaken < 0 ? errno : 0;
        }
        lock.lock();
        if (soundPending) {
            // What did not go goes back in front of anything handed over since.
            const std::size_t taken = soundTaken > 0 ? static_cast<std::size_t>(soundTaken) : 0;
            sound.insert(sound.begin(), soundNow.begin() + static_cast<std::ptrdiff_t>(taken), soundNow.end());
        }
        if (failed != 0) {
            broken = failed;
            picture = nullptr;
            frames.clear();
            sound.clear();
            moved.notify_all();
            continue;
        }
        bytesTaken += std::max(pictureTaken, 0LL) + std::max(soundTaken, 0LL);
        if (picturePending) {
            pictureSent += static_cast<std::size_t>(std::max(pictureTaken, 0LL));
            if (pictureSent == picture->pixels.size()) {
                ++framesDone;
                picture = nullptr;
                continue;
            }
        }
        if (pictureTaken > 0 || soundTaken > 0) {
            starvedSince = Clock::time_point::max();
            continue;
        }
        // Nothing went. ffmpeg waiting for sound that only frames still to
        // come may let through (the pictures' pipe full, the sound's empty
        // and nothing of it here) needs more frames held for it.
        const bool wantsSound = picturePending && !soundPending && audio >= 0 && frames.size() >= mostFrames && platform::unreadBytes(audio) <= 0;
        const Clock::time_point now = Clock::now();
        starvedSince = wantsSound ? std::min(starvedSince, now) : Clock::time_point::max();
        if (wantsSound && now - starvedSince >= kStarvedFor) {
            const std::size_t frameBytes = std::max<std::size_t>(picture->pixels.size(), 1);
            mostFrames = std::max(mostFrames, std::min(mostFrames * 2, std::max<std::size_t>(2, kMostHeldBytes / frameBytes)));
            starvedSince = Clock::time_point::max();
            moved.notify_all();
        }
        std::vector<int> fds;
        if (picturePending) {
            fds.push_back(videoFd);
        }
        if (soundPending) {
            fds.push_back(audioFd);
        }
        lock.unlock();
        platform::waitForRoom(fds, kRoomWaitMs);
        lock.lock();
    }
}

// One look of the watchdog, under `guard`, while the capture is `waiting`
// on ffmpeg (with data for it, or for its end); false once it has ended ffmpeg.
bool VideoOutput::look(Watch& watch, bool waiting)
{
    if (stalled.load()) {
        return false;
    }
    const Watch::Clock::time_point now = Watch::Clock::now();
    if (now - watch.lastLook < kWatchInterval) {
        return true;
    }
    const bool gap = now - watch.lastLook > kWatchGap;
    watch.lastLook = now;
    // Not waiting on ffmpeg, taking bytes, or after a gap: the watch starts again.
    if (!waiting || gap || bytesTaken != watch.bytes) {
        watch.since = now;
        watch.bytes = bytesTaken;
        watch.busy = -1;
        return true;
    }
    // The processor time is read at the start of the window and at its end
    // (reading it means a look at every process of the system).
    const bool due = now - watch.since >= std::chrono::seconds(kStallSeconds);
    if (watch.busy >= 0 && !due) {
        return true;
    }
    const platform::Busy busy = platform::busyTime(child);
    if (busy.stopped || busy.microseconds < 0) {
        watch.since = now;
        watch.busy = -1;
        return true;
    }
    if (watch.busy < 0) {
        watch.since = now;
        watch.busy = busy.microseconds;
        return true;
    }
    if (!due) {
        return true;
    }
    const long long waited = std::chrono::duration_cast<std::chrono::microseconds>(now - watch.since).count();
    if ((busy.microseconds - watch.busy) * 100 >= waited) {
        watch.since = now;
        watch.busy = busy.microseconds;
        return true;
    }
    // Ended, its pipes break: every write waiting on them returns.
    stalled = true;
    platform::kill(child);
    return false;
}

void VideoOutput::stopFeeding()
{
    {
        std::lock_guard<std::mutex> lock(guard);
        feedingEnds = true;
    }
    moved.notify_all();
    if (feeder.joinable()) {
        feeder.join();
    }
    std::lock_guard<std::mutex> lock(guard);
    for (int* fd : {&video, &audio}) {
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    }
}

bool VideoOutput::finish(long long frameCount, std::string& error)
{
    if (child <= 0) {
        stopFeeding();
        return true;
    }
    long long framesSent = 0;
    bool allSent = false;
    {
        std::unique_lock<std::mutex> lock(guard);
        framesEnded = true;
        soundEnded = true;
        moved.notify_all();
        // The watchdog watches this wait too: a pipe with something left in it is waited on.
        moved.wait(lock, [this] { return (video < 0 && audio < 0) || broken != 0 || stalled.load(); });
        allSent = broken == 0 && !stalled.load();
        framesSent = framesDone;
        awaitingEnd = true;
    }
    moved.notify_all();
    const platform::Ending ending = platform::waitFor(child, [this] {
        // Before the process is reaped: its number still names it.
        stopFeeding();
        if (registered) {
            stopping::clearFfmpeg();
            registered = false;
        }
    });
    child = -1;
    constexpr int kEndedBySignal = 255;
    signalled = !ending.exited || ending.status == kEndedBySignal;
    if (reader.joinable()) {
        reader.join();
    }
    closeFd(messages);
    // ffmpeg names the file as it was handed over; the user knows it by its own name.
    const std::string reason = replaced(ffmpegReason(errors.empty() ? said : errors), ffmpegName(path), path);
    if (stalled.load()) {
        error = "--video: ffmpeg could not make " + path + ": " + (reason.empty() ? "it stopped without a word" : reason) + " (it took nothing and used no processor time for " + std::to_string(kStallSeconds) + " s, and was ended)";
        return false;
    }
    if (!ending.exited || ending.status != 0) {
        const std::string how = (ending.exited ? "status " : "signal ") + std::to_string(ending.status);
        error = "--video: ffmpeg could not make " + path + ": " + (reason.empty() ? "no reason given" : reason) + " (" + how + ")";
        return false;
    }
    if (frameCount < 0) {
        return true;
    }
    // A stream cannot be read back: ffmpeg took every frame and all of the sound, and said it was done.
    std::string lacks;
    if (!allSent || framesSent != frameCount) {
        lacks = "it took " + std::to_string(framesSent) + " of the " + std::to_string(frameCount) + " frames";
    } else if (readBack) {
        lacks = checkFinished(path, frameCount);
    }
    if (lacks.empty()) {
        return true;
    }
    error = "--video: ffmpeg could not make " + path + ": " + (reason.empty() ? lacks : reason + " (" + lacks + ")");
    return false;
}
