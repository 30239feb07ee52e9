// What the capture asks of the system where Linux and Windows answer with
// calls of their own: claiming and locking its outputs, starting ffmpeg with
// its pipes, and the stop signals. posix/platform.cpp and
// windows/platform.cpp each define all of it, and CMake picks one; the
// system_io.h beside each gives the rest of the code the POSIX file calls
// it uses (open, write, lseek and so on), which Windows' C library mostly
// has under the same names.
#pragma once

#include "system_io.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Makes the file, failing with EEXIST when something is there; -1 and errno on failure.
int createNewFile(const std::string& path);
// Opens what is at path for writing without emptying it, and without waiting on a pipe with no reader.
int openExistingFile(const std::string& path);

struct FileId {
    bool regular = false;
    bool pipe = false; // a named pipe, or a pipe given as standard output
    unsigned long long device = 0;
    unsigned long long inode = 0;
    long long size = 0;
};
// What the open descriptor is; all zero when it cannot be told.
FileId fileId(int fd);
// Whether path still names that very regular file (a link put there since does not count).
bool isStill(const std::string& path, const FileId& id);
// A second descriptor for the same open file (the same position), not inherited; -1 with errno on failure.
int duplicate(int fd);
// Removes a file the capture made; it may still be open.
bool removeFile(const std::string& path);
// The advisory lock that keeps a second capture out of an output: 0, EWOULDBLOCK when another holds it, or errno.
int lockFile(int fd);

// Makes one folder; 0, or errno.
int makeFolder(const std::string& path);
// Opens the folder to hold it for the run: -1 with errno on failure,
// EWOULDBLOCK when another capture holds it. lockFolder() then takes the lock
// as lockFile() does, where opening has not already taken it.
int openFolder(const std::string& path);
int lockFolder(int fd);

// write(), with errno as Linux sets it: EPIPE when the reader of a pipe has gone.
long long writeSome(int fd, const void* bytes, std::size_t size);
// A pipe whose writes never wait: writeNow() then takes what fits, 0 bytes
// when the pipe is full (-1 with errno on failure), and waitForRoom() waits
// until one of the pipes has room, or `ms` milliseconds have passed.
bool makeNonBlocking(int fd);
long long writeNow(int fd, const void* bytes, std::size_t size);
void waitForRoom(const std::vector<int>& fds, int ms);
// The bytes written into a pipe that its reader has not taken yet; -1 when
// the system cannot tell.
long long unreadBytes(int fd);
// Whether the descriptor is a terminal someone reads (on Windows NUL is a
// character device as well, which the C library's isatty takes for one).
bool isTerminal(int fd);

// Writes at an offset, for a header once the data behind it is complete.
bool writeAt(int fd, const void* bytes, std::size_t size, long long offset);

void setEnvironment(const char* name, const char* value);
// Where the disk audio driver can write what nobody keeps.
extern const char* const kNullDevice;
// The line when --video finds no ffmpeg.
extern const char* const kNoFfmpeg;
// A reader that goes away, or a file-size limit, makes a write fail with a
// message instead of ending the process (and ffmpeg inherits that).
void keepWritingFailuresAsErrors();
// Raw frames go out byte for byte, with no line endings changed.
void binaryStandardOutput();

// The stop signals (SIGINT, SIGTERM; Ctrl-C and Ctrl-Break on Windows) go to
// `taken`, on a thread that is not one of the capture's workers.
void takeStopSignals(void (*taken)(int signal));
// Ends the process as the signal would have, once everything is consistent.
[[noreturn]] void endBySignal(int signal);

// ffmpeg, started with the pipes on its descriptors kChildVideoFd and
// kChildAudioFd, its standard error on the `messages` pipe, and no console
// or terminal of its own to take the user's Ctrl-C.
constexpr int kChildVideoFd = 3;
constexpr int kChildAudioFd = 4;
struct Child {
    std::intptr_t id = -1;
    int video = -1;
    int audio = -1;
    int messages = -1;
};
bool startWithPipes(const std::vector<std::string>& args, Child& child, std::string& reason);
struct Ending {
    bool exited = false;
    int status = 0; // the exit status, or the signal that ended it
};
// Waits for the program to end; `beforeReaped` runs once it has, while its id still names it.
Ending waitFor(std::intptr_t id, const std::function<void()>& beforeReaped);
// Ends it at once.
void kill(std::intptr_t id);
// What a started program and every program it started in turn (a wrapper
// script that runs the real ffmpeg without exec, its threads and helpers,
// those that have ended and been waited for too) have used of the processor so far, in microseconds, user and system time
// alike (-1 when it cannot be told), and whether any of them is stopped
// (SIGSTOP, a debugger): then it is not working, but it is not stuck either.
struct Busy {
    long long microseconds = -1;
    bool stopped = false;
};
Busy busyTime(std::intptr_t id);
// The program file on PATH (a folder of that name does not count), empty when there is none.
std::string findProgram(const std::string& name);
// Runs a program with its standard output read back into `text`; true when it ended with status 0.
bool runForOutput(const std::vector<std::string>& args, std::string& text);
// A named pipe at path: 0, or errno (ENOSYS where the system has none);
// drainNamedPipe() reads it, throwing away what comes, until `done`.
int makeNamedPipe(const std::string& path);
void drainNamedPipe(const std::string& path, const std::atomic<bool>& done);
// A new empty folder for temporary files; empty with errno on failure.
std::string makeTemporaryFolder();

} // namespace platform
