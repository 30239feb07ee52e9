// Where the capture's files go: every output path checked before anything is
// made, numbered frames found, and whole files written so that a failed write
// leaves nothing broken behind.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// An empty string when a file can be made or replaced at path; otherwise one
// line beginning with `option`. Makes and changes nothing.
std::string checkOutputFile(const std::string& option, const std::string& path);
// An empty string when frames can be written into the folder at path, whether
// it exists or would be made. A folder that already holds numbered frames is
// refused unless `overwrite`. Makes and changes nothing.
std::string checkFramesFolder(const std::string& path, bool overwrite);
// The numbered frames (000000.png and so on) in the folder, by path.
std::vector<std::string> numberedFrames(const std::string& folder);
// Makes the folder and removes the numbered frames in it; one line on failure.
std::string prepareFramesFolder(const std::string& path);
// The path of frame k in the folder.
std::string framePath(const std::string& folder, long long k);

// Writes all of the bytes to the descriptor, through short writes and
// interruptions; false with errno set when the system refuses them.
bool writeAll(int fd, const void* data, std::size_t size);
// Writes the bytes as the whole file at path. On failure the partial file is
// removed and `error` says "cannot write PATH: REASON".
bool writeWholeFile(const std::string& path, const std::vector<unsigned char>& bytes, std::string& error);
// The size of the file, 0 when it cannot be read.
long long fileSize(const std::string& path);
