#include "video_output.h"

#include "output_files.h"
#include "stopping.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kChildVideoFd = 3;
constexpr int kChildAudioFd = 4;
constexpr int kChildHighFd = 10;
constexpr int kChildCannotRun = 127;
constexpr std::size_t kKeptMessageBytes = 65536;
// x264's slow preset with -tune animation asks for 10; four keep 1080p60 at level 4.2.
constexpr int kMostReferences = 4;
constexpr int kMostBFrames = 2;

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

// The line of ffmpeg's output that best says why it failed: the last one
// that is not a wrapper, without the "[muxer @ 0x...] " it may begin with;
// the last wrapper when there is nothing else.
std::string reasonIn(const std::string& text)
{
    std::string chosen;
    std::string wrapper;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t to = text.find_first_of("\r\n", from);
        to = to == std::string::npos ? text.size() : to;
        std::string line = text.substr(from, to - from);
        from = to + 1;
        const std::size_t end = line.find_last_not_of(" -");
        line = end == std::string::npos ? "" : line.substr(0, end + 1);
        if (line.empty()) {
            continue;
        }
        if (line[0] == '[') {
            const std::size_t close = line.find("] ");
            if (close != std::string::npos && line.find(" @ ") < close) {
                line = line.substr(close + 2);
            }
        }
        // Progress lines, when the user asked for -stats.
        if (line.rfind("frame=", 0) == 0 || line.rfind("size=", 0) == 0) {
            continue;
        }
        (saysOnlyThatItFailed(line) ? wrapper : chosen) = line;
    }
    return chosen.empty() ? wrapper : chosen;
}

std::string fpsText(const VideoSettings& s)
{
    return s.fpsDenominator == 1 ? std::to_string(s.fpsNumerator)
                                 : std::to_string(s.fpsNumerator) + "/" + std::to_string(s.fpsDenominator);
}

std::string levelText(int level) { return std::to_string(level / 10) + "." + std::to_string(level % 10); }

// The ffprobe beside the ffmpeg that runs, or the one on PATH; empty when there is none.
std::string findProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t from = 0;
    while (from <= folders.size()) {
        const std::size_t to = std::min(folders.find(':', from), folders.size());
        const std::string folder = to > from ? folders.substr(from, to - from) : ".";
        if (access((folder + "/" + name).c_str(), X_OK) == 0) {
            return folder + "/" + name;
        }
        from = to + 1;
    }
    return "";
}

// Runs a program with its standard output read back; its status in `status`.
std::string readOutput(const std::vector<std::string>& args, int& status)
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        status = -1;
        return "";
    }
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        stopping::unblockInChild();
        dup2(out[1], STDOUT_FILENO);
        const int devNull = open("/dev/null", O_RDWR);
        if (devNull >= 0) {
            dup2(devNull, STDIN_FILENO);
            dup2(devNull, STDERR_FILENO);
        }
        execv(argv[0], argv.data());
        _exit(kChildCannotRun);
    }
    close(out[1]);
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(out[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(out[0]);
    status = -1;
    if (child > 0) {
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    return text;
}

// What the finished file lacks, or an empty string: it must have a sound
// stream and a video stream of exactly `frames` frames.
std::string checkFinished(const std::string& path, long long frames)
{
    const std::string ffprobe = findProgram("ffprobe");
    if (ffprobe.empty()) {
        return ""; // nothing to read it back with: the exit status has to do
    }
    int status = 0;
    const std::string text = readOutput({ffprobe, "-v", "error", "-count_packets", "-show_entries",
                                         "stream=codec_type,nb_read_packets", "-of", "csv=p=0", path},
                                        status);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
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

int h264Level(int width, int height, double fps)
{
    struct Level {
        int level;
        double macroblocksPerSecond;
        int frameMacroblocks;
    };
    static const Level levels[] = {{42, 522240, 8704}, {51, 983040, 36864}, {52, 2073600, 36864},
                                   {60, 4177920, 139264}, {61, 8355840, 139264}, {62, 16711680, 139264}};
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
    const int dpbMacroblocks = level <= 42 ? 32768 : level <= 50 ? 110400 : level <= 52 ? 184320 : 696320;
    const int macroblocks = ((width + 15) / 16) * ((height + 15) / 16);
    return std::max(1, std::min({most, dpbMacroblocks / macroblocks, 16}));
}

std::string refuseVideoArgs(const std::vector<std::string>& args)
{
    for (const std::string& arg : args) {
        if (arg == "-vf" || arg == "-filter_complex" || arg == "-lavfi" || arg.rfind("-filter:v", 0) == 0 ||
            arg == "-filter") {
            return "--video-args: " + arg + " would replace the colour conversion the tags promise; give the filters with --video-filter FILTERS";
        }
    }
    return "";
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
        "ffmpeg", "-hide_banner", "-nostdin", "-nostats", "-loglevel", "error", "-y",
        // The frames: exactly what the capture writes.
        "-f", "rawvideo", "-pixel_format", "rgb24", "-video_size", size, "-framerate", fpsText(s),
        // Nothing to guess about these inputs: no probing, which would wait for data.
        "-probesize", "32", "-analyzeduration", "0",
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
        // the preset's 50, which holds 2160p well under 1.5 GB.
        const int level = h264Level(s.width, s.height, fps);
        const int gop = std::max(1, static_cast<int>(std::lround(fps / 2)));
        args.insert(args.end(), {"-c:v", "libx264", "-preset", "slow", "-crf", "18", "-tune", "animation",
                                 "-pix_fmt", "yuv420p", "-level:v", levelText(level),
                                 "-refs", std::to_string(h264References(level, s.width, s.height, kMostReferences)),
                                 "-bf", std::to_string(kMostBFrames), "-g", std::to_string(gop),
                                 "-keyint_min", std::to_string(gop), "-sc_threshold", "0", "-flags", "+cgop",
                                 "-rc-lookahead", "20"});
    }
    args.insert(args.end(), {"-c:a", "aac", "-b:a", "384k",
                             // The index at the front, so a site can start playing before it has the whole file.
                             "-movflags", "+faststart"});
    args.insert(args.end(), s.extraArgs.begin(), s.extraArgs.end());
    args.push_back(s.path);
    return args;
}

bool VideoOutput::ffmpegFound() { return !findProgram("ffmpeg").empty(); }

bool VideoOutput::tryOut(const VideoSettings& settings, std::string& error)
{
    const char* tmp = std::getenv("TMPDIR");
    const std::string pattern = (tmp != nullptr && *tmp != '\0' ? std::string(tmp) : std::string("/tmp")) + "/glass_capture_XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        error = std::string("--video: cannot make a temporary folder to try ffmpeg in: ") + std::strerror(errno);
        return false;
    }
    const std::string made = name.data();
    VideoSettings trial = settings;
    trial.path = made + "/trial" + std::filesystem::path(settings.path).extension().string();
    VideoOutput video;
    bool ok = video.start(trial, nullptr, error);
    if (ok) {
        // A moment of silence first (it fits in the pipe), then one black frame.
        const std::vector<char> silence(static_cast<std::size_t>(trial.audioRate) / 50 * 4, 0);
        const std::vector<char> black(static_cast<std::size_t>(trial.width) * trial.height * 3, 0);
        writeAll(video.audio, silence.data(), silence.size());
        closeFd(video.audio);
        writeAll(video.video, black.data(), black.size());
        ok = video.finish(1, error);
    }
    std::error_code ignored;
    std::filesystem::remove_all(made, ignored);
    if (!ok) {
        // The trial file's name means nothing to the user: name theirs.
        const std::size_t at = error.find(trial.path);
        if (at != std::string::npos) {
            error.replace(at, trial.path.size(), settings.path);
        }
    }
    return ok;
}

bool VideoOutput::start(const VideoSettings& settings, OutputFile* file, std::string& error)
{
    path = settings.path;
    int videoPipe[2];
    int audioPipe[2];
    int messagePipe[2];
    if (pipe2(videoPipe, O_CLOEXEC) != 0 || pipe2(audioPipe, O_CLOEXEC) != 0 || pipe2(messagePipe, O_CLOEXEC) != 0) {
        error = std::string("--video: cannot start ffmpeg: ") + std::strerror(errno);
        return false;
    }
    const std::vector<std::string> args = commandLine(settings, kChildVideoFd, kChildAudioFd);
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    child = fork();
    if (child < 0) {
        error = std::string("--video: cannot start ffmpeg: ") + std::strerror(errno);
        return false;
    }
    if (child == 0) {
        // Only async-signal-safe calls from here to exec. SIGXFSZ stays
        // ignored, so ffmpeg too sees "File too large" instead of dying.
        setpgid(0, 0);
        signal(SIGPIPE, SIG_DFL);
        stopping::unblockInChild();
        // Moved out of the way first: a pipe may already sit at 3 or 4, and
        // dup2 onto itself would keep its close-on-exec flag.
        const int videoEnd = fcntl(videoPipe[0], F_DUPFD, kChildHighFd);
        const int audioEnd = fcntl(audioPipe[0], F_DUPFD, kChildHighFd);
        const int messageEnd = fcntl(messagePipe[1], F_DUPFD, kChildHighFd);
        dup2(videoEnd, kChildVideoFd);
        dup2(audioEnd, kChildAudioFd);
        dup2(messageEnd, STDERR_FILENO);
        close(videoEnd);
        close(audioEnd);
        close(messageEnd);
        const int devNull = open("/dev/null", O_RDWR);
        if (devNull >= 0) {
            dup2(devNull, STDIN_FILENO);
            dup2(devNull, STDOUT_FILENO);
        }
        execvp(argv[0], argv.data());
        const char* complaint = "cannot run ffmpeg\n";
        (void)!write(STDERR_FILENO, complaint, std::strlen(complaint));
        _exit(kChildCannotRun);
    }
    setpgid(child, child);
    if (file != nullptr) {
        stopping::setFfmpeg(child, file);
        registered = true;
    }
    close(videoPipe[0]);
    close(audioPipe[0]);
    close(messagePipe[1]);
    video = videoPipe[1];
    audio = audioPipe[1];
    messages = messagePipe[0];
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
    return true;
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
    int status = 0;
    siginfo_t info = {};
    // Waited for without reaping first, so a second signal cannot kill another process by its number.
    while (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    if (registered) {
        stopping::clearFfmpeg();
        registered = false;
    }
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    child = -1;
    if (reader.joinable()) {
        reader.join();
    }
    closeFd(messages);
    const std::string reason = reasonIn(said);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        const std::string how = WIFEXITED(status) ? "status " + std::to_string(WEXITSTATUS(status))
                                                  : "signal " + std::to_string(WTERMSIG(status));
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
