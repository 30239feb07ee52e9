// How a capture stops on SIGINT, SIGTERM and SIGHUP (a closed terminal).
//
// Both are taken by a thread of their own (on Linux sigwait, with the
// signals blocked in every other thread; on Windows the console's handler
// thread, for Ctrl-C and Ctrl-Break, which count as SIGINT), so no write is
// ever cut by a handler and nothing runs in the middle of another thread's
// work. start() must come before SDL starts: SDL puts handlers of its own on
// these signals unless one is there, and its threads (the mixer's) keep the
// mask they are started with.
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

#include <cstdint>
#include <shared_mutex>
#include <string>

class OutputFile;

namespace stopping {

// Starts taking the signals (on Linux, blocked in this thread and so in
// every thread started from it later).
void start();
// The signal that asked the capture to stop, 0 while none has.
int signal();
bool asked();
// "SIGINT", "SIGTERM", "SIGHUP".
const char* signalName(int signal);
// For the main thread, before it tells of a failure and before it ends:
// while a second signal is ending the capture, waits for that, which ends
// the process. What the second signal did (ffmpeg killed, a pipe broken) is
// then never told as a failure of its own, nor ended with another status.
void settle();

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
// The WAV is complete and closed; `cutShort` when it holds less than the span
// (then a second signal's line still names it as cut).
void clearWav(bool cutShort = false);
void setFfmpeg(std::intptr_t process, OutputFile* video);
void clearFfmpeg();
// Raw frames on a descriptor that is a regular file, frameBytes each.
void setRawFile(int fd, long long frameBytes);
// Outputs that would be left incomplete (a frames folder, standard output),
// by the name the line gives them; and files this run made that a stop
// removes unfinished (a contact sheet not yet written).
void noteIncomplete(const std::string& name);
void removeWhenCut(OutputFile* file);
// A temporary folder (ffmpeg's trial) that a second signal removes; empty for none.
void setTemporaryFolder(const std::string& path);
void clearOutputs();

} // namespace stopping
