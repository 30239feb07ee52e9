// The capture's system calls on Windows.
#include "platform.h"
#include "windows/wide_path.h"

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <direct.h>

namespace platform {

namespace {

// Files are opened sharing everything, removal too: a second capture is
// kept out by the lock, as on Linux, and a file this run made can be
// removed while it is still open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kPipeBytes = 1 << 20;
constexpr DWORD kMessageBytes = 65536;
// The flags of the C library's table of descriptors a started program inherits.
constexpr unsigned char kFdOpen = 0x01;
constexpr unsigned char kFdPipe = 0x08;
constexpr unsigned char kFdDevice = 0x40;

int errnoOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EWOULDBLOCK;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    default:
        return EIO;
    }
}

int failWith(DWORD error)
{
    errno = errnoOf(error);
    return -1;
}

// A C library descriptor for a handle of ours: binary, not inherited.
int descriptorOf(HANDLE handle, int flags)
{
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        CloseHandle(handle);
    }
    return fd;
}

// Paths go to the system through the wide calls, as systemPath() gives
// them, so that an output deeper than MAX_PATH is written where it is named.
int openFile(const std::string& path, DWORD disposition)
{
    const HANDLE handle = CreateFileW(systemPath(path).c_str(), GENERIC_WRITE, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    return handle == INVALID_HANDLE_VALUE ? failWith(GetLastError()) : descriptorOf(handle, _O_WRONLY);
}

HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

FileId idOf(HANDLE handle)
{
    FileId id;
    BY_HANDLE_FILE_INFORMATION info = {};
    id.pipe = GetFileType(handle) == FILE_TYPE_PIPE;
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info)) {
        return id;
    }
    id.regular = (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
    id.device = info.dwVolumeSerialNumber;
    id.inode = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    id.size = static_cast<long long>((static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    return id;
}

// One argument quoted as the started program's C library splits its command line again.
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

std::string commandLineOf(const std::vector<std::string>& args)
{
    std::string line;
    for (const std::string& arg : args) {
        line += (line.empty() ? "" : " ") + quoted(arg);
    }
    return line;
}

HANDLE inheritable(HANDLE handle)
{
    SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    return handle;
}

HANDLE openNull()
{
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    return CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, kShareAll, &inherited, OPEN_EXISTING, 0, nullptr);
}

// Starts the program with the handles as its standard ones and `table` as
// the C library's inherited descriptors (may be empty); false with the
// reason on failure. Every handle given must be inheritable.
bool start(const std::vector<std::string>& args, HANDLE in, HANDLE out, HANDLE err, std::vector<unsigned char>& table,
           PROCESS_INFORMATION& process, std::string& reason)
{
    const std::string program = findProgram(args[0]);
    if (program.empty()) {
        reason = args[0] + ".exe is not on PATH";
        return false;
    }
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    if (!table.empty()) {
        startup.cbReserved2 = static_cast<WORD>(table.size());
        startup.lpReserved2 = table.data();
    }
    std::string line = commandLineOf(args);
    // No console: the user's Ctrl-C reaches only the capture.
    if (!CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr, nullptr, &startup, &process)) {
        errno = errnoOf(GetLastError());
        reason = std::strerror(errno);
        return false;
    }
    CloseHandle(process.hThread);
    return true;
}

void (*stopTaken)(int signal) = nullptr;

BOOL WINAPI onConsoleEvent(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
        return FALSE;
    }
    stopTaken(SIGINT);
    return TRUE;
}

} // namespace

int createNewFile(const std::string& path) { return openFile(path, CREATE_NEW); }

int openExistingFile(const std::string& path) { return openFile(path, OPEN_EXISTING); }

FileId fileId(int fd) { return idOf(handleOf(fd)); }

bool isStill(const std::string& path, const FileId& id)
{
    const HANDLE handle = CreateFileW(systemPath(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    const FileId now = idOf(handle);
    CloseHandle(handle);
    return now.regular && now.device == id.device && now.inode == id.inode;
}

int duplicate(int fd)
{
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), handleOf(fd), GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        return failWith(GetLastError());
    }
    return descriptorOf(copy, _O_WRONLY);
}

bool removeFile(const std::string& path) { return DeleteFileW(systemPath(path).c_str()) != 0; }

// One byte far past any data is locked: Windows' locks keep other writers
// out of the bytes they cover, and this one is only a sign for other captures.
// A device or a pipe cannot be locked and is shared, as on Linux.
int lockFile(int fd)
{
    const HANDLE handle = handleOf(fd);
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        return 0;
    }
    OVERLAPPED where = {};
    where.Offset = 0xFFFFFFFE;
    where.OffsetHigh = 0x7FFFFFFF;
    if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where)) {
        return 0;
    }
    return errnoOf(GetLastError());
}

int makeFolder(const std::string& path) { return _wmkdir(systemPath(path).c_str()) == 0 ? 0 : errno; }

// A folder cannot be locked on Windows; it is held open with the right to
// remove it shared with nobody, which a second capture asks for too.
int openFolder(const std::string& path)
{
    const HANDLE handle = CreateFileW(systemPath(path).c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    return handle == INVALID_HANDLE_VALUE ? failWith(GetLastError()) : descriptorOf(handle, _O_RDONLY);
}

int lockFolder(int) { return 0; }

bool writeAt(int fd, const void* bytes, std::size_t size, long long offset)
{
    if (_lseeki64(fd, offset, SEEK_SET) != offset) {
        return false;
    }
    const char* from = static_cast<const char*>(bytes);
    while (size > 0) {
        const int written = _write(fd, from, static_cast<unsigned>(size));
        if (written <= 0) {
            return false;
        }
        from += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

long long writeSome(int fd, const void* bytes, std::size_t size)
{
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_PIPE) {
        return _write(fd, bytes, chunk);
    }
    // A pipe is written to directly (every pipe the capture writes is in
    // binary mode): the C library's write() takes a short write for an
    // error and says "Invalid argument" when the reader has gone, where the
    // message should say what happened, in the words Linux uses.
    DWORD written = 0;
    if (WriteFile(handle, bytes, chunk, &written, nullptr)) {
        return written;
    }
    const DWORD error = GetLastError();
    errno = error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED ? EPIPE : errnoOf(error);
    return -1;
}

// Anonymous pipes are named pipes underneath, and a byte pipe in "no
// wait" mode takes what fits and returns at once.
bool makeNonBlocking(int fd)
{
    DWORD mode = PIPE_READMODE_BYTE | PIPE_NOWAIT;
    return SetNamedPipeHandleState(handleOf(fd), &mode, nullptr, nullptr) != 0;
}

long long writeNow(int fd, const void* bytes, std::size_t size) { return writeSome(fd, bytes, size); }

// No call waits for room in a pipe here: a short sleep, and the caller looks again.
void waitForRoom(const std::vector<int>&, int ms) { Sleep(static_cast<DWORD>(std::min(ms, 2))); }

long long unreadBytes(int) { return -1; }

bool isTerminal(int fd)
{
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode) != 0;
}

void setEnvironment(const char* name, const char* value) { _putenv_s(name, value); }

const char* const kNullDevice = "NUL";
const char* const kNoFfmpeg = "--video: ffmpeg.exe is not on PATH (README.txt says where to get it)";

// A write to a pipe with no reader fails with an error here anyway, and
// there is no file-size signal.
void keepWritingFailuresAsErrors() {}

void binaryStandardOutput() { _setmode(_fileno(stdout), _O_BINARY); }

// Ctrl-C and Ctrl-Break in the console. The C library's own console
// handler (which SDL's signal handlers would be called from) is put in
// first, ignoring both, so that SDL leaves it as it is; this one, put in
// after it, is asked first. Windows calls it on a thread of its own.
void takeStopSignals(void (*taken)(int signal))
{
    stopTaken = taken;
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGBREAK, SIG_IGN);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

void endBySignal(int signal)
{
    std::fflush(nullptr);
    _exit(128 + signal);
}

bool startWithPipes(const std::vector<std::string>& args, Child& child, std::string& reason)
{
    HANDLE videoRead = nullptr, videoWrite = nullptr, audioRead = nullptr, audioWrite = nullptr;
    HANDLE messageRead = nullptr, messageWrite = nullptr;
    if (!CreatePipe(&videoRead, &videoWrite, nullptr, kPipeBytes) || !CreatePipe(&audioRead, &audioWrite, nullptr, kPipeBytes) || !CreatePipe(&messageRead, &messageWrite, nullptr, kMessageBytes)) {
        reason = std::strerror(errnoOf(GetLastError()));
        for (HANDLE handle : {videoRead, videoWrite, audioRead, audioWrite, messageRead, messageWrite}) {
            if (handle != nullptr) {
                CloseHandle(handle);
            }
        }
        return false;
    }
    const HANDLE null = openNull();
    // The program's C library finds its descriptors 0 to 4 in this table:
    // the count, a byte of flags each, then the handles.
    const HANDLE handles[] = {null, null, inheritable(messageWrite), inheritable(videoRead), inheritable(audioRead)};
    const unsigned char flags[] = {kFdOpen | kFdDevice, kFdOpen | kFdDevice, kFdOpen | kFdPipe, kFdOpen | kFdPipe, kFdOpen | kFdPipe};
    const int count = 5;
    static_assert(kChildVideoFd == 3 && kChildAudioFd == 4, "the table below puts the pipes at 3 and 4");
    std::vector<unsigned char> table(sizeof count + sizeof flags + sizeof handles);
    std::memcpy(table.data(), &count, sizeof count);
    std::memcpy(table.data() + sizeof count, flags, sizeof flags);
    std::memcpy(table.data() + sizeof count + sizeof flags, handles, sizeof handles);
    PROCESS_INFORMATION process = {};
    const bool started = start(args, null, null, messageWrite, table, process, reason);
    for (HANDLE handle : {null, messageWrite, videoRead, audioRead}) {
        CloseHandle(handle);
    }
    if (!started) {
        for (HANDLE handle : {videoWrite, audioWrite, messageRead}) {
            CloseHandle(handle);
        }
        return false;
    }
    child.id = reinterpret_cast<std::intptr_t>(process.hProcess);
    child.video = descriptorOf(videoWrite, _O_WRONLY);
    child.audio = descriptorOf(audioWrite, _O_WRONLY);
    child.messages = descriptorOf(messageRead, _O_RDONLY);
    return true;
}

Ending waitFor(std::intptr_t id, const std::function<void()>& beforeReaped)
{
    const HANDLE process = reinterpret_cast<HANDLE>(id);
    WaitForSingleObject(process, INFINITE);
    beforeReaped();
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    Ending ending;
    ending.exited = true;
    ending.status = static_cast<int>(code);
    return ending;
}

void kill(std::intptr_t id) { TerminateProcess(reinterpret_cast<HANDLE>(id), 1); }

// Only ffmpeg's own process is counted here (a wrapper would be a batch
// file, whose ffmpeg this does not see).
Busy busyTime(std::intptr_t id)
{
    FILETIME created;
    FILETIME exited;
    FILETIME kernel;
    FILETIME user;
    Busy busy;
    if (!GetProcessTimes(reinterpret_cast<HANDLE>(id), &created, &exited, &kernel, &user)) {
        return busy;
    }
    const auto ticks = [](const FILETIME& t) { return (static_cast<long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    // In units of 100 ns.
    busy.microseconds = (ticks(kernel) + ticks(user)) / 10;
    return busy;
}

// Where Windows looks for a program: beside this one, then the system's
// folders, then PATH.
std::string findProgram(const std::string& name)
{
    const std::wstring wideName = wideOf(name);
    std::wstring found(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = SearchPathW(nullptr, wideName.c_str(), L".exe", static_cast<DWORD>(found.size()), &found[0], nullptr);
        if (length == 0) {
            return std::string();
        }
        if (length < found.size()) {
            found.resize(length);
            return utf8Of(found);
        }
        found.resize(length);
    }
}

bool runForOutput(const std::vector<std::string>& args, std::string& text)
{
    HANDLE outRead = nullptr, outWrite = nullptr;
    if (!CreatePipe(&outRead, &outWrite, nullptr, kMessageBytes)) {
        return false;
    }
    const HANDLE null = openNull();
    std::vector<unsigned char> noTable;
    PROCESS_INFORMATION process = {};
    std::string reason;
    const bool started = start(args, null, inheritable(outWrite), null, noTable, process, reason);
    CloseHandle(null);
    CloseHandle(outWrite);
    if (started) {
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(outRead, buffer, sizeof buffer, &got, nullptr) && got > 0) {
            text.append(buffer, got);
        }
    }
    CloseHandle(outRead);
    if (!started) {
        return false;
    }
    const Ending ending = waitFor(reinterpret_cast<std::intptr_t>(process.hProcess), [] {});
    return ending.status == 0;
}

int makeNamedPipe(const std::string&) { return ENOSYS; }

void drainNamedPipe(const std::string&, const std::atomic<bool>&) {}

std::string makeTemporaryFolder()
{
    std::wstring wideFolder(MAX_PATH + 1, L'\0');
    const DWORD length = GetTempPathW(static_cast<DWORD>(wideFolder.size()), &wideFolder[0]);
    if (length == 0 || length >= wideFolder.size()) {
        errno = ENOENT;
        return "";
    }
    wideFolder.resize(length);
    const std::string folder = utf8Of(wideFolder);
    static std::atomic<unsigned> next{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = folder + "glass_capture_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(next++);
        if (makeFolder(name) == 0) {
            return name;
        }
        if (errno != EEXIST) {
            return "";
        }
    }
    return "";
}

} // namespace platform
