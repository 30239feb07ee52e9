// The capture's system calls on Linux (and other POSIX systems).
#include "platform.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <poll.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kChildHighFd = 10;
constexpr int kChildCannotRun = 127;

sigset_t stopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // A closed terminal: the capture then ends as on SIGTERM, every file consistent.
    sigaddset(&set, SIGHUP);
    return set;
}

// The mask a child process gets back before it runs another program.
void unblockInChild()
{
    const sigset_t set = stopSignals();
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// exec's argument list, made before fork: the child must not allocate.
std::vector<char*> execArguments(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    return argv;
}

} // namespace

int createNewFile(const std::string& path) { return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); }

int openExistingFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    return fd;
}

FileId fileId(int fd)
{
    struct stat info = {};
    FileId id;
    if (fstat(fd, &info) == 0) {
        id.regular = S_ISREG(info.st_mode);
        id.pipe = S_ISFIFO(info.st_mode);
        id.device = info.st_dev;
        id.inode = info.st_ino;
        id.size = info.st_size;
    }
    return id;
}

bool isStill(const std::string& path, const FileId& id)
{
    struct stat info = {};
    return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_dev == id.device && info.st_ino == id.inode;
}

int duplicate(int fd) { return fcntl(fd, F_DUPFD_CLOEXEC, 0); }

bool removeFile(const std::string& path) { return unlink(path.c_str()) == 0; }

int lockFile(int fd) { return flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno; }

int makeFolder(const std::string& path) { return mkdir(path.c_str(), 0777) == 0 ? 0 : errno; }

int openFolder(const std::string& path) { return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

int lockFolder(int fd) { return lockFile(fd); }

bool writeAt(int fd, const void* bytes, std::size_t size, long long offset)
{
    return pwrite(fd, bytes, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

long long writeSome(int fd, const void* bytes, std::size_t size) { return write(fd, bytes, size); }

bool makeNonBlocking(int fd) { return fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) == 0; }

long long writeNow(int fd, const void* bytes, std::size_t size)
{
    for (;;) {
        const ssize_t written = write(fd, bytes, size);
        if (written >= 0) {
            return written;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return 0;
        }
        if (errno != EINTR) {
            return -1;
        }
    }
}

void waitForRoom(const std::vector<int>& fds, int ms)
{
    std::vector<pollfd> wanted;
    for (const int fd : fds) {
        wanted.push_back({fd, POLLOUT, 0});
    }
    (void)poll(wanted.data(), wanted.size(), ms);
}

long long unreadBytes(int fd)
{
    int unread = 0;
    return ioctl(fd, FIONREAD, &unread) == 0 ? unread : -1;
}

bool isTerminal(int fd) { return isatty(fd) != 0; }

void setEnvironment(const char* name, const char* value) { setenv(name, value, 1); }

const char* const kNullDevice = "/dev/null";
const char* const kNoFfmpeg = "--video: the ffmpeg program is not installed (on Debian: apt-get install ffmpeg)";

void keepWritingFailuresAsErrors()
{
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

void binaryStandardOutput() {}

// Both signals are blocked in every thread and taken by a thread of their
// own (sigwait). This must come before SDL starts: SDL puts handlers of its
// own on these signals unless one is there, and its threads (the mixer's)
// keep the mask they are started with.
void takeStopSignals(void (*taken)(int signal))
{
    const sigset_t set = stopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set, taken] {
        for (;;) {
            int signal = 0;
            if (sigwait(&set, &signal) == 0) {
                taken(signal);
            }
        }
    }).detach();
}

void endBySignal(int signal)
{
    std::signal(signal, SIG_DFL);
    const sigset_t set = stopSignals();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(signal);
    _exit(128 + signal);
}

bool startWithPipes(const std::vector<std::string>& args, Child& started, std::string& reason)
{
    int videoPipe[2];
    int audioPipe[2];
    int messagePipe[2];
    if (pipe2(videoPipe, O_CLOEXEC) != 0 || pipe2(audioPipe, O_CLOEXEC) != 0 || pipe2(messagePipe, O_CLOEXEC) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    std::vector<char*> argv = execArguments(args);
    const pid_t child = fork();
    if (child < 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (child == 0) {
        // Only async-signal-safe calls from here to exec. SIGXFSZ stays
        // ignored, so ffmpeg too sees "File too large" instead of dying.
        // A process group of its own: a Ctrl-C at the terminal reaches only
        // the capture, which then ends both streams and lets ffmpeg finish.
        setpgid(0, 0);
        signal(SIGPIPE, SIG_DFL);
        unblockInChild();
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
        execv(argv[0], argv.data());
        const char* complaint = "cannot run ffmpeg\n";
        (void)!write(STDERR_FILENO, complaint, std::strlen(complaint));
        _exit(kChildCannotRun);
    }
    setpgid(child, child);
    close(videoPipe[0]);
    close(audioPipe[0]);
    close(messagePipe[1]);
    started.id = child;
    started.video = videoPipe[1];
    started.audio = audioPipe[1];
    started.messages = messagePipe[0];
    return true;
}

Ending waitFor(std::intptr_t id, const std::function<void()>& beforeReaped)
{
    const pid_t child = static_cast<pid_t>(id);
    siginfo_t info = {};
    // Waited for without reaping first, so a second signal cannot kill another process by its number.
    while (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    beforeReaped();
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    Ending ending;
    ending.exited = WIFEXITED(status);
    ending.status = ending.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    return ending;
}

void kill(std::intptr_t id) { ::kill(-static_cast<pid_t>(id), SIGKILL); }

Busy busyTime(std::intptr_t id)
{
    // Every process's /proc/PID/stat: after the name, which ends with the
    // last ')', come the state and the parent, and further on the user and
    // system time of all its threads, then that of its children it has
    // waited for (so a helper that has ended still counts). The tree is
    // found through the parents, whatever process group each is in (timeout
    // puts what it runs in a group of its own).
    struct Process {
        long long parent;
        unsigned long long ticks;
        bool stopped;
    };
    std::vector<std::pair<long long, Process>> processes;
    DIR* folder = opendir("/proc");
    if (folder == nullptr) {
        return Busy();
    }
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') {
            continue;
        }
        std::FILE* stat = std::fopen((std::string("/proc/") + entry->d_name + "/stat").c_str(), "r");
        if (stat == nullptr) {
            continue;
        }
        char text[1024];
        const std::size_t got = std::fread(text, 1, sizeof text - 1, stat);
        std::fclose(stat);
        text[got] = '\0';
        const char* after = std::strrchr(text, ')');
        char state = 0;
        long long parent = 0;
        unsigned long long times[4] = {};
        if (after == nullptr || std::sscanf(after + 1, " %c %lld %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu %llu %llu", &state, &parent, &times[0], &times[1], &times[2], &times[3]) != 6) {
            continue;
        }
        processes.push_back({std::atoll(entry->d_name), {parent, times[0] + times[1] + times[2] + times[3], state == 'T' || state == 't'}});
    }
    closedir(folder);
    Busy busy;
    std::vector<long long> tree = {static_cast<long long>(id)};
    unsigned long long ticks = 0;
    bool found = false;
    for (std::size_t at = 0; at < tree.size(); ++at) {
        for (const auto& process : processes) {
            if (process.first == tree[at]) {
                found = true;
                ticks += process.second.ticks;
                busy.stopped = busy.stopped || process.second.stopped;
            } else if (process.second.parent == tree[at]) {
                tree.push_back(process.first);
            }
        }
    }
    const long long perSecond = sysconf(_SC_CLK_TCK);
    if (found && perSecond > 0) {
        busy.microseconds = static_cast<long long>(ticks) * 1000000 / perSecond;
    }
    return busy;
}

std::string findProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t from = 0;
    while (from <= folders.size()) {
        const std::size_t to = std::min(folders.find(':', from), folders.size());
        const std::string folder = to > from ? folders.substr(from, to - from) : ".";
        const std::string candidate = folder + "/" + name;
        struct stat info = {};
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        from = to + 1;
    }
    return "";
}

bool runForOutput(const std::vector<std::string>& args, std::string& text)
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        return false;
    }
    std::vector<char*> argv = execArguments(args);
    const pid_t child = fork();
    if (child == 0) {
        unblockInChild();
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
    int status = -1;
    if (child > 0) {
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    return child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int makeNamedPipe(const std::string& path) { return mkfifo(path.c_str(), 0600) == 0 ? 0 : errno; }

// Opened without waiting for a writer; reads find nothing until one comes, and after it has gone.
void drainNamedPipe(const std::string& path, const std::atomic<bool>& done)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    char buffer[65536];
    while (fd >= 0 && !done.load()) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            // Nothing yet (wait for it), or the writer has gone (wait to be done).
            pollfd readable = {fd, POLLIN, 0};
            (void)poll(&readable, got < 0 ? 1 : 0, 5);
        }
    }
    if (fd >= 0) {
        close(fd);
    }
}

std::string makeTemporaryFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    const std::string pattern = (tmp != nullptr && *tmp != '\0' ? std::string(tmp) : std::string("/tmp")) + "/glass_capture_XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    return mkdtemp(name.data()) == nullptr ? "" : std::string(name.data());
}

} // namespace platform
