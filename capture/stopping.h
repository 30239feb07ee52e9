// How a capture stops on SIGINT and SIGTERM.
//
// Both are blocked in every thread and taken by a thread of their own
// (sigwait), so no write is ever cut by a handler and nothing runs in the
// middle of another thread's work. start() must come before SDL starts: SDL
// puts handlers of its own on these signals unless one is there, and its
// threads (the mixer's) keep the mask they are started with.
//
// The first signal asks the capture to stop after the frame in hand
// (asked()); the program then ends every output properly. A second one
// ends the capture at once, from the signal thread, whatever the other
// threads are waiting for (an ffmpeg that hangs, a full pipe):
//   - ffmpeg is killed; the video it could not finish is removed when this
//     run made the file, and named as unfinished otherwise;
//   - no write into a regular file may be in progress or start (every such
//     write holds a FileWrite), so no PNG is left half written;
//   - the WAV's header is set to the whole sample frames it holds;
//   - raw frames written into a regular file are cut to whole frames;
//   - one line names every output left incomplete;
// and the process ends by the signal, as without a handler.
#pragma once

#include <shared_mutex>
#include <string>
#include <sys/types.h>

class OutputFile;

namespace stopping {

// Blocks SIGINT and SIGTERM in this thread (and so in every thread started
// from it later) and starts the thread that takes them.
void start();
// The signal that asked the capture to stop, 0 while none has.
int signal();
bool asked();
// "SIGINT", "SIGTERM".
const char* signalName(int signal);
// The mask a child process should get back before it runs another program.
void unblockInChild();

// Held around every write into a regular file; a second signal waits for
// the ones in progress and lets no other start.
class FileWrite {
public:
    FileWrite();
    ~FileWrite();
    FileWrite(const FileWrite&) = delete;
    FileWrite& operator=(const FileWrite&) = delete;
};

// What a second signal has to leave consistent; each is registered while it
// is being written and withdrawn once it is complete or closed.
void setWav(int fd, const std::string& path, long long headerBytes, int rate, bool rf64);
void clearWav();
void setFfmpeg(pid_t group, OutputFile* video);
void clearFfmpeg();
// Raw frames on a descriptor that is a regular file, frameBytes each.
void setRawFile(int fd, long long frameBytes);
// Outputs that would be left incomplete (a frames folder, standard output),
// by the name the line gives them; and files this run made that a stop
// removes unfinished (a contact sheet not yet written).
void noteIncomplete(const std::string& name);
void removeWhenCut(OutputFile* file);
void clearOutputs();

} // namespace stopping
