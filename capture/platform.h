// What the capture asks of the system where Linux and Windows answer with
// calls of their own: claiming and locking its outputs, starting ffmpeg with
// its pipes, and the stop signals. posix/platform.cpp and
// windows/platform.cpp each define all of it, and CMake picks one; the
// system_io.h beside each gives the rest of the code the POSIX file calls
// it uses (open, write, lseek and so on), which Windows' C library mostly
// has under the same names.
#pragma once

#include "system_io.h"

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
// The processor time the program has used so far, in microseconds (as
// finely as the system counts it); -1 when it cannot be told.
long long busyTime(std::intptr_t id);
// The program on PATH, empty when there is none.
std::string findProgram(const std::string& name);
// Runs a program with its standard output read back into `text`; true when it ended with status 0.
bool runForOutput(const std::vector<std::string>& args, std::string& text);
// A new empty folder for temporary files; empty with errno on failure.
std::string makeTemporaryFolder();

} // namespace platform
