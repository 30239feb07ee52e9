#include "video_output.h"

#include "posix_io.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <sys/wait.h>
#endif

namespace {

constexpr int kChildVideoFd = 3;
constexpr int kChildAudioFd = 4;
constexpr int kChildCannotRun = 127;

void closeFd(int& fd)
{
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

// Cuts the last line ffmpeg wrote down to itself: no newline, no carriage return.
std::string lastNonEmptyLine(const std::string& text)
{
    std::size_t end = text.find_last_not_of("\r\n ");
    if (end == std::string::npos) {
        return "";
    }
    const std::size_t begin = text.find_last_of("\r\n", end);
    return text.substr(begin == std::string::npos ? 0 : begin + 1, end + 1 - (begin == std::string::npos ? 0 : begin + 1));
}

} // namespace

VideoOutput::~VideoOutput()
{
    if (child > 0) {
        std::string ignored;
        finish(ignored);
    }
}

std::vector<std::string> VideoOutput::commandLine(const VideoSettings& s, int videoFd, int audioFd)
{
    const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
    std::vector<std::string> args = {
        "ffmpeg", "-hide_banner", "-nostdin", "-nostats", "-loglevel", "error", "-y",
        // The frames: exactly what the capture writes.
        "-f", "rawvideo", "-pixel_format", "rgb24", "-video_size", size, "-framerate", std::to_string(s.fps),
        // Nothing to guess about these inputs: no probing, which would wait for data.
        "-probesize", "32", "-analyzeduration", "0",
        "-i", "pipe:" + std::to_string(videoFd),
        // The sound: 16-bit stereo at the rate the capture resampled it to.
        "-f", "s16le", "-ar", std::to_string(s.audioRate), "-ac", "2", "-probesize", "32", "-analyzeduration", "0",
        "-i", "pipe:" + std::to_string(audioFd),
        "-map", "0:v", "-map", "1:a",
        // H.264 for video sites: quality that keeps the thin letters and the ripple clean,
        // BT.709 colours as an HD player assumes them.
        "-c:v", "libx264", "-preset", "slow", "-crf", "18", "-tune", "animation", "-pix_fmt", "yuv420p",
        "-vf", "scale=out_color_matrix=bt709:out_range=tv:flags=accurate_rnd+full_chroma_int",
        "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv",
        "-c:a", "aac", "-b:a", "192k",
        // The index at the front, so a site can start playing before it has the whole file.
        "-movflags", "+faststart"};
    args.insert(args.end(), s.extraArgs.begin(), s.extraArgs.end());
    args.push_back(s.path);
    return args;
}

#ifndef _WIN32
bool VideoOutput::ffmpegFound()
{
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t from = 0;
    while (from <= folders.size()) {
        const std::size_t to = std::min(folders.find(':', from), folders.size());
        const std::string folder = to > from ? folders.substr(from, to - from) : ".";
        if (access((folder + "/ffmpeg").c_str(), X_OK) == 0) {
            return true;
        }
        from = to + 1;
    }
    return false;
}

bool VideoOutput::start(const VideoSettings& settings, std::string& error)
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
        // Only async-signal-safe calls from here to exec.
        setpgid(0, 0);
        signal(SIGPIPE, SIG_DFL);
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        dup2(videoPipe[0], kChildVideoFd);
        dup2(audioPipe[0], kChildAudioFd);
        dup2(messagePipe[1], STDERR_FILENO);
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
    close(videoPipe[0]);
    close(audioPipe[0]);
    close(messagePipe[1]);
    video = videoPipe[1];
    audio = audioPipe[1];
    messages = messagePipe[0];
    // ffmpeg's complaints, kept to be told as one line when it fails.
    reader = std::thread([this] {
        std::string text;
        char buffer[4096];
        for (;;) {
            const ssize_t got = read(messages, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                break;
            }
            text.append(buffer, static_cast<std::size_t>(got));
            if (text.size() > 65536) {
                text.erase(0, text.size() - 4096);
            }
        }
        lastLine = lastNonEmptyLine(text);
    });
    return true;
}

#else
bool VideoOutput::ffmpegFound()
{
    char found[MAX_PATH];
    return SearchPathA(nullptr, "ffmpeg.exe", nullptr, MAX_PATH, found, nullptr) > 0;
}

namespace {

// A descriptor that the next program started inherits, for the C library
// hands inherited descriptors on under their own numbers; the original,
// which is not inherited, is closed.
int inheritable(int fd)
{
    const int copy = _dup(fd);
    _close(fd);
    return copy;
}

// Quotes one argument as the C library of the program started splits its
// command line again: spawn joins the arguments with spaces as they are.
std::string quoted(const std::string& arg)
{
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) {
        return arg;
    }
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

} // namespace

// On Windows ffmpeg reads the two pipes under the numbers the capture has
// for them (the C library passes its descriptors on to the program it
// starts), and its standard error comes back on a third pipe. It shares the
// console: a Ctrl-C reaches it as well as the capture.
bool VideoOutput::start(const VideoSettings& settings, std::string& error)
{
    path = settings.path;
    int videoPipe[2];
    int audioPipe[2];
    int messagePipe[2];
    constexpr unsigned kPipeBytes = 1 << 20;
    if (_pipe(videoPipe, kPipeBytes, O_BINARY | O_NOINHERIT) != 0 || _pipe(audioPipe, kPipeBytes, O_BINARY | O_NOINHERIT) != 0 || _pipe(messagePipe, 65536, O_BINARY | O_NOINHERIT) != 0) {
        error = std::string("--video: cannot start ffmpeg: ") + std::strerror(errno);
        return false;
    }
    videoPipe[0] = inheritable(videoPipe[0]);
    audioPipe[0] = inheritable(audioPipe[0]);
    const std::vector<std::string> args = commandLine(settings, videoPipe[0], audioPipe[0]);
    std::vector<std::string> quotedArgs;
    for (const std::string& arg : args) {
        quotedArgs.push_back(quoted(arg));
    }
    std::vector<const char*> argv;
    for (const std::string& arg : quotedArgs) {
        argv.push_back(arg.c_str());
    }
    argv.push_back(nullptr);

    std::fflush(stderr);
    const int savedError = _dup(STDERR_FILENO);
    _dup2(messagePipe[1], STDERR_FILENO);
    const intptr_t process = _spawnvp(_P_NOWAIT, "ffmpeg.exe", argv.data());
    const int spawnError = errno;
    _dup2(savedError, STDERR_FILENO);
    _close(savedError);
    _close(videoPipe[0]);
    _close(audioPipe[0]);
    _close(messagePipe[1]);
    if (process == -1) {
        _close(videoPipe[1]);
        _close(audioPipe[1]);
        _close(messagePipe[0]);
        error = std::string("--video: cannot start ffmpeg: ") + std::strerror(spawnError);
        return false;
    }
    child = static_cast<pid_t>(process);
    video = videoPipe[1];
    audio = audioPipe[1];
    messages = messagePipe[0];
    reader = std::thread([this] {
        std::string text;
        char buffer[4096];
        for (;;) {
            const int got = _read(messages, buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            text.append(buffer, static_cast<std::size_t>(got));
            if (text.size() > 65536) {
                text.erase(0, text.size() - 4096);
            }
        }
        lastLine = lastNonEmptyLine(text);
    });
    return true;
}

#endif

void VideoOutput::closeVideo() { closeFd(video); }

int VideoOutput::releaseAudioFd()
{
    const int fd = audio;
    audio = -1;
    return fd;
}

#ifndef _WIN32
bool VideoOutput::finish(std::string& error)
{
    closeVideo();
    closeFd(audio);
    if (child <= 0) {
        return true;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    child = -1;
    if (reader.joinable()) {
        reader.join();
    }
    closeFd(messages);
    // ffmpeg 5 still ends with status 0 when it could not write the end of
    // the file ("Error writing trailer"); it only logs that, at the error
    // level it is started with, so anything it logs means a broken video.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && lastLine.empty()) {
        return true;
    }
    const std::string how = WIFEXITED(status) ? "status " + std::to_string(WEXITSTATUS(status))
                                              : "signal " + std::to_string(WTERMSIG(status));
    error = "--video: ffmpeg could not make " + path + ": " + (lastLine.empty() ? "no reason given" : lastLine) + " (" + how + ")";
    std::remove(path.c_str());
    return false;
}
#else
bool VideoOutput::finish(std::string& error)
{
    closeVideo();
    closeFd(audio);
    if (child <= 0) {
        return true;
    }
    int status = 0;
    _cwait(&status, static_cast<intptr_t>(child), 0);
    child = -1;
    if (reader.joinable()) {
        reader.join();
    }
    closeFd(messages);
    if (status == 0 && lastLine.empty()) {
        return true;
    }
    error = "--video: ffmpeg could not make " + path + ": " + (lastLine.empty() ? "no reason given" : lastLine) + " (status " + std::to_string(status) + ")";
    std::remove(path.c_str());
    return false;
}
#endif
