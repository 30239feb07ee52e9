// Where the capture's files go: every output path checked before anything is
// made, each output claimed and locked before it is written, numbered frames
// found, and whole files written so that a failed write leaves nothing broken
// behind.
//
// The rule for what a failure removes: only a regular file that this run
// made itself, and only while it is still that file. Whatever was there
// before the run (a file given with --overwrite, a device, a pipe) stays.
#pragma once

#include "platform.h"

#include <cstddef>
#include <string>
#include <vector>

// An empty string when a file can be made at path (or, with `overwrite`,
// written over); otherwise one line beginning with `option`. Makes and
// changes nothing.
std::string checkOutputFile(const std::string& option, const std::string& path, bool overwrite);
// An empty string when frames can be written into the folder at path, whether
// it exists or would be made. A folder that already holds numbered frames is
// refused unless `overwrite`. Makes and changes nothing.
std::string checkFramesFolder(const std::string& path, bool overwrite);
// Whether a file name is that of a numbered frame: six or more digits, then ".png".
bool isNumberedFrame(const std::string& name);
// The numbered frames (000000.png and so on) in the folder, by path.
std::vector<std::string> numberedFrames(const std::string& folder);

// What claiming an output found; InUse and Exists are the user's to settle (status 2).
enum class ClaimResult {
    Ok,
    Failed,
    InUse,
    Exists
};

// One output file of a run. claim() makes it (or, with `overwrite`, opens
// what is there without emptying it) and takes an advisory lock on it, so a
// second capture writing to the same path is refused instead of mixing its
// data in. The lock lasts until the object goes.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // `error` is one line beginning with `option` when it is not Ok.
    ClaimResult claim(const std::string& option, const std::string& path, bool overwrite, std::string& error);
    int fd() const { return handle; }
    const std::string& path() const { return name; }
    bool made() const { return madeHere; }
    bool regular() const { return identity.regular; }
    // Empties a regular file for its new contents; a device or a pipe is left as it is.
    bool empty();
    // Removes the file when this run made it and it is still that file; true when removed.
    bool discard();

private:
    std::string name;
    int handle = -1;
    bool madeHere = false;
    platform::FileId identity;
};

// The frames folder of a run, claimed as OutputFile claims a file: made when
// missing, locked, and emptied of numbered frames (with --overwrite).
class FramesFolder {
public:
    FramesFolder() = default;
    ~FramesFolder();
    FramesFolder(const FramesFolder&) = delete;
    FramesFolder& operator=(const FramesFolder&) = delete;

    ClaimResult claim(const std::string& path, bool overwrite, std::string& error);
    // Removes the frames written by this run, and the folders it made when they are then empty.
    void discard();

private:
    std::string name;
    int handle = -1;
    std::vector<std::string> madeFolders; // innermost first
};
// The path of frame k in the folder.
std::string framePath(const std::string& folder, long long k);

// Writes all of the bytes to the descriptor, through short writes and
// interruptions; false with errno set when the system refuses them.
bool writeAll(int fd, const void* data, std::size_t size);
// Writes the bytes as the whole file at path. On failure the partial file
// is removed when this call made it, and `error` says "cannot write PATH: REASON".
bool writeWholeFile(const std::string& path, const std::vector<unsigned char>& bytes, std::string& error);
// Writes the bytes as the whole of a claimed file. On failure the file is
// removed when this run made it, and `error` says so or that it is cut.
bool writeWholeFile(OutputFile& file, const std::vector<unsigned char>& bytes, std::string& error);
// The size of the file, 0 when it cannot be read.
long long fileSize(const std::string& path);
