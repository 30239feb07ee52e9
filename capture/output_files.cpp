/*
 * Checks output paths before a run and then claims them: files are made or opened and
 * advisory-locked, and folders are made one level at a time so a failure removes only what this
 * run created. The check functions only look; the claim methods repeat the deciding tests under
 * the lock, since the file system may change in between. Numbered frames are found with
 * isNumberedFrame(), and the whole-file writers say whether a partial file was removed or left cut
 * short.
 */
#include "output_files.h"

#include "platform.h"
#include "stopping.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

// Paths are UTF-8 (on Windows through the manifest's code page), and go into
// and out of std::filesystem as such: its plain string conversions use the C
// library's locale on Windows, which turned "out ş" into another name.

namespace {

// The nearest folder at or above path that exists ("." for a relative path with none).
fs::path existingAncestor(fs::path path, std::error_code& failure)
{
    // exists() sets `failure` for errors other than absence, such as a denied search, and the walk
    // then gives up with an empty path.
    while (!path.empty() && !fs::exists(path, failure)) {
        if (failure) {
            return {};
        }
        path = path.parent_path();
    }
    // "out/a/b" with only "out" present gives "out"; a relative "a/b" with nothing present walks
    // to the empty path and gives ".".
    return path.empty() ? fs::path(".") : path;
}

// Takes the advisory lock that keeps a second capture out; one line on failure.
// `locked` is what platform::lockFile() or lockFolder() said.
ClaimResult lockOrRefuse(int locked, const std::string& what, std::string& error)
{
    if (locked == 0) {
        return ClaimResult::Ok;
    }
    // The platform lock calls return EWOULDBLOCK when another capture holds the lock; any other
    // nonzero value is an errno.
    if (locked == EWOULDBLOCK) {
        error = what + " is being written by another capture";
        return ClaimResult::InUse;
    }
    error = what + ": cannot lock it: " + std::strerror(locked);
    return ClaimResult::Failed;
}

} // namespace

bool isNumberedFrame(const std::string& name)
{
    // Ten characters is six digits plus ".png": "12345.png" is refused, "0001234.png" accepted.
    if (name.size() < 10 || name.compare(name.size() - 4, 4, ".png") != 0) {
        return false;
    }
    const std::size_t digits = name.size() - 4;
    for (std::size_t i = 0; i < digits; ++i) {
        if (name[i] < '0' || name[i] > '9') {
            return false;
        }
    }
    return true;
}

std::string checkOutputFile(const std::string& option, const std::string& path, bool overwrite)
{
    std::error_code failure;
    const fs::path file = fs::u8path(path);
    // A name the system cannot take (too long, a folder in it that is a file) is refused here, not at the claim.
    (void)fs::symlink_status(file, failure);
    // Absence is the usual case of a new file and passes.
    if (failure && failure != std::errc::no_such_file_or_directory) {
        return option + ": cannot write " + path + ": " + std::strerror(failure.value());
    }
    if (fs::is_directory(file, failure)) {
        return option + ": cannot write " + path + ": " + std::strerror(EISDIR);
    }
    // symlink_status makes a dangling link count as present, so it too needs --overwrite.
    if (fs::exists(fs::symlink_status(file, failure))) {
        if (!overwrite) {
            return option + ": " + path + " already exists; give --overwrite to replace it, or another name";
        }
        if (access(path.c_str(), W_OK) != 0) {
            return option + ": cannot write " + path + ": " + std::strerror(errno);
        }
        return "";
    }
    // A bare "out.mkv" is checked against the current folder.
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    if (!fs::exists(folder, failure)) {
        return option + ": cannot write " + path + ": " + std::strerror(ENOENT);
    }
    if (!fs::is_directory(folder, failure)) {
        return option + ": cannot write " + path + ": " + std::strerror(ENOTDIR);
    }
    // Making an entry needs write and search permission on the folder.
    if (access(folder.u8string().c_str(), W_OK | X_OK) != 0) {
        return option + ": cannot write " + path + ": " + std::strerror(errno);
    }
    return "";
}

std::string checkFramesFolder(const std::string& path, bool overwrite)
{
    std::error_code failure;
    const fs::path folder = fs::u8path(path);
    (void)fs::symlink_status(folder, failure);
    if (failure && failure != std::errc::no_such_file_or_directory) {
        return "--frames: cannot make the folder " + path + ": " + std::strerror(failure.value());
    }
    if (fs::exists(folder, failure)) {
        if (!fs::is_directory(folder, failure)) {
            return "--frames: " + path + " is not a folder";
        }
        if (access(path.c_str(), W_OK | X_OK) != 0) {
            return "--frames: cannot write in " + path + ": " + std::strerror(errno);
        }
        // Only names isNumberedFrame() accepts count; other files never block the run.
        const std::size_t stale = numberedFrames(path).size();
        if (stale > 0 && !overwrite) {
            return "--frames: " + path + " already holds " + std::to_string(stale) + " numbered frame" + (stale == 1 ? "" : "s") + "; give --overwrite to replace them, or another folder";
        }
        return "";
    }
    // A folder still to be made: its nearest existing ancestor must be a folder the run can write
    // in, since claim() makes each missing level there.
    const fs::path ancestor = existingAncestor(folder, failure);
    if (failure || !fs::is_directory(ancestor, failure)) {
        return "--frames: cannot make the folder " + path + ": " + std::strerror(ENOTDIR);
    }
    if (access(ancestor.u8string().c_str(), W_OK | X_OK) != 0) {
        return "--frames: cannot make the folder " + path + ": " + std::strerror(errno);
    }
    return "";
}

std::vector<std::string> numberedFrames(const std::string& folder)
{
    std::vector<std::string> found;
    std::error_code failure;
    // The walk ends quietly on the first error, so an unreadable folder yields an empty list.
    for (fs::directory_iterator entry(fs::u8path(folder), failure), end; !failure && entry != end; entry.increment(failure)) {
        if (isNumberedFrame(entry->path().filename().u8string())) {
            found.push_back(entry->path().u8string());
        }
    }
    return found;
}

OutputFile::~OutputFile()
{
    if (handle >= 0) {
        close(handle);
    }
}

ClaimResult OutputFile::claim(const std::string& option, const std::string& path, bool overwrite, std::string& error)
{
    name = path;
    handle = platform::createNewFile(path);
    // Only a file this call created may later be removed by discard().
    madeHere = handle >= 0;
    if (handle < 0 && errno == EEXIST) {
        if (!overwrite) {
            error = option + ": " + path + " already exists; give --overwrite to replace it, or another name";
            return ClaimResult::Exists;
        }
        // Not emptied yet: a second capture that finds it locked must leave it whole.
        handle = platform::openExistingFile(path);
    }
    if (handle < 0) {
        error = option + ": cannot write " + path + ": " + std::strerror(errno);
        return ClaimResult::Failed;
    }
    // Recorded before locking, so discard() can tell whether the path still names this file.
    identity = platform::fileId(handle);
    const ClaimResult locked = lockOrRefuse(platform::lockFile(handle), option + ": " + path, error);
    if (locked != ClaimResult::Ok) {
        // Removes the file only when this call made it; a file opened for --overwrite stays,
        // contents and all.
        discard();
        close(handle);
        handle = -1;
    }
    return locked;
}

bool OutputFile::empty()
{
    stopping::FileWrite writing;
    // Devices and pipes pass untouched; truncation does not move the file position, so it is
    // rewound to 0 as well.
    return !identity.regular || (ftruncate(handle, 0) == 0 && lseek(handle, 0, SEEK_SET) == 0);
}

bool OutputFile::discard()
{
    if (!madeHere) {
        return false;
    }
    // A file replaced or swapped for a link since the claim is left alone.
    if (!platform::isStill(name, identity)) {
        return false;
    }
    madeHere = false;
    return platform::removeFile(name);
}

FramesFolder::~FramesFolder()
{
    if (handle >= 0) {
        close(handle);
    }
}

ClaimResult FramesFolder::claim(const std::string& path, bool overwrite, std::string& error)
{
    name = path;
    // Made one level at a time, to know which folders are this run's own.
    std::vector<fs::path> missing;
    std::error_code failure;
    // Collects each missing level, deepest first; the parent check stops at a path that is its own
    // parent.
    for (fs::path at = fs::u8path(path); !at.empty() && !fs::exists(at, failure); at = at.parent_path()) {
        missing.push_back(at);
        if (at == at.parent_path()) {
            break;
        }
    }
    // Made outermost first: for "a/b/c" with only "a" present, "a/b" then "a/b/c" are made, and
    // madeFolders holds "a/b/c", "a/b".
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        const int made = platform::makeFolder(it->u8string());
        if (made == 0) {
            madeFolders.insert(madeFolders.begin(), it->u8string());
        } else if (made != EEXIST) {
            error = "--frames: cannot make the folder " + path + ": " + std::strerror(made);
            discard();
            return ClaimResult::Failed;
        }
    }
    handle = platform::openFolder(path);
    // openFolder may report a held lock as EWOULDBLOCK; that goes on to the refusal below instead
    // of failing here.
    if (handle < 0 && errno != EWOULDBLOCK) {
        error = "--frames: cannot open the folder " + path + ": " + std::strerror(errno);
        discard();
        return ClaimResult::Failed;
    }
    const ClaimResult locked = lockOrRefuse(handle < 0 ? EWOULDBLOCK : platform::lockFolder(handle), "--frames: " + path, error);
    if (locked != ClaimResult::Ok) {
        if (handle >= 0) {
            close(handle);
        }
        handle = -1;
        // With the handle already -1, discard() removes no frames, only the folders this run made.
        discard();
        return locked;
    }
    // Checked again under the lock: frames may have come since the first look.
    const std::vector<std::string> stale = numberedFrames(path);
    if (!stale.empty() && !overwrite) {
        // Reuses the check's message, so this refusal reads like the one given before the claim.
        error = checkFramesFolder(path, false);
        return ClaimResult::Exists;
    }
    for (const std::string& frame : stale) {
        if (std::remove(frame.c_str()) != 0) {
            error = "--frames: cannot remove " + frame + ": " + std::strerror(errno);
            return ClaimResult::Failed;
        }
    }
    return ClaimResult::Ok;
}

void FramesFolder::discard()
{
    // Under the lock every numbered frame in the folder is this run's.
    if (handle >= 0) {
        // Frames go before the folders, so a folder this run made can be empty when rmdir reaches
        // it.
        for (const std::string& frame : numberedFrames(name)) {
            std::remove(frame.c_str());
        }
        // Let go first: Windows keeps a folder that is held open.
        close(handle);
        handle = -1;
    }
    // Innermost first, so each child is gone before its parent; rmdir leaves any folder that still
    // holds files.
    for (const std::string& folder : madeFolders) {
        rmdir(folder.c_str());
    }
    madeFolders.clear();
}

std::string framePath(const std::string& folder, long long k)
{
    char name[32];
    // Zero-padded to six digits: frame 42 becomes "/000042.png", frame 1234567 "/1234567.png".
    std::snprintf(name, sizeof name, "/%06lld.png", k);
    return folder + name;
}

bool writeAll(int fd, const void* data, std::size_t size)
{
    const char* from = static_cast<const char*>(data);
    while (size > 0) {
        // A short write advances the pointer and loops; EINTR retries the same bytes.
        const long long written = platform::writeSome(fd, from, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        from += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool writeWholeFile(const std::string& path, const std::vector<unsigned char>& bytes, std::string& error)
{
    stopping::FileWrite writing;
    int fd = platform::createNewFile(path);
    // Only a file this call made may be removed on failure; an existing one is truncated and
    // written over.
    const bool made = fd >= 0;
    if (fd < 0 && errno == EEXIST) {
        fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    }
    if (fd < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = writeAll(fd, bytes.data(), bytes.size());
    int reason = errno;
    // close() can report a write error late, so it counts too, unless writing had already failed.
    if (close(fd) != 0 && ok) {
        ok = false;
        reason = errno;
    }
    if (!ok) {
        error = "cannot write " + path + ": " + std::strerror(reason) + (made && platform::removeFile(path) ? " (the partial file is removed)" : " (it is cut short)");
    }
    return ok;
}

bool writeWholeFile(OutputFile& file, const std::vector<unsigned char>& bytes, std::string& error)
{
    // Truncates and rewinds a regular file first, so no old contents outlive a shorter write.
    bool ok = file.empty();
    if (ok) {
        stopping::FileWrite writing;
        ok = writeAll(file.fd(), bytes.data(), bytes.size());
    }
    if (ok) {
        return true;
    }
    // Read before discard(), which may change errno.
    const int reason = errno;
    error = "cannot write " + file.path() + ": " + std::strerror(reason) + (file.discard() ? " (the partial file is removed)" : " (it is cut short)");
    return false;
}

long long fileSize(const std::string& path)
{
    std::error_code failure;
    const auto size = fs::file_size(fs::u8path(path), failure);
    // A missing or unreadable file reads as 0, not as an error.
    return failure ? 0 : static_cast<long long>(size);
}
