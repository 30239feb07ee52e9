#include "output_files.h"
#include "posix_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The nearest folder at or above path that exists ("." for a relative path with none).
fs::path existingAncestor(fs::path path, std::error_code& failure)
{
    while (!path.empty() && !fs::exists(path, failure)) {
        if (failure) {
            return {};
        }
        path = path.parent_path();
    }
    return path.empty() ? fs::path(".") : path;
}

bool isNumberedFrame(const std::string& name)
{
    const std::size_t digits = name.size() - 4;
    if (name.size() < 10 || name.compare(digits, 4, ".png") != 0) {
        return false;
    }
    for (std::size_t i = 0; i < digits; ++i) {
        if (name[i] < '0' || name[i] > '9') {
            return false;
        }
    }
    return true;
}

} // namespace

std::string checkOutputFile(const std::string& option, const std::string& path)
{
    std::error_code failure;
    const fs::path file(path);
    if (fs::is_directory(file, failure)) {
        return option + ": cannot write " + path + ": " + std::strerror(EISDIR);
    }
    if (fs::exists(file, failure)) {
        if (access(path.c_str(), W_OK) != 0) {
            return option + ": cannot write " + path + ": " + std::strerror(errno);
        }
        return "";
    }
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    if (!fs::exists(folder, failure)) {
        return option + ": cannot write " + path + ": " + std::strerror(ENOENT);
    }
    if (!fs::is_directory(folder, failure)) {
        return option + ": cannot write " + path + ": " + std::strerror(ENOTDIR);
    }
    if (access(folder.string().c_str(), W_OK | X_OK) != 0) {
        return option + ": cannot write " + path + ": " + std::strerror(errno);
    }
    return "";
}

std::string checkFramesFolder(const std::string& path, bool overwrite)
{
    std::error_code failure;
    const fs::path folder(path);
    if (fs::exists(folder, failure)) {
        if (!fs::is_directory(folder, failure)) {
            return "--frames: " + path + " is not a folder";
        }
        if (access(path.c_str(), W_OK | X_OK) != 0) {
            return "--frames: cannot write in " + path + ": " + std::strerror(errno);
        }
        const std::size_t stale = numberedFrames(path).size();
        if (stale > 0 && !overwrite) {
            return "--frames: " + path + " already holds " + std::to_string(stale) + " numbered frame" + (stale == 1 ? "" : "s") + "; give --overwrite to replace them, or another folder";
        }
        return "";
    }
    const fs::path ancestor = existingAncestor(folder, failure);
    if (failure || !fs::is_directory(ancestor, failure)) {
        return "--frames: cannot make the folder " + path + ": " + std::strerror(ENOTDIR);
    }
    if (access(ancestor.string().c_str(), W_OK | X_OK) != 0) {
        return "--frames: cannot make the folder " + path + ": " + std::strerror(errno);
    }
    return "";
}

std::vector<std::string> numberedFrames(const std::string& folder)
{
    std::vector<std::string> found;
    std::error_code failure;
    for (fs::directory_iterator entry(folder, failure), end; !failure && entry != end; entry.increment(failure)) {
        if (isNumberedFrame(entry->path().filename().string())) {
            found.push_back(entry->path().string());
        }
    }
    return found;
}

std::string prepareFramesFolder(const std::string& path)
{
    std::error_code failure;
    fs::create_directories(path, failure);
    if (failure) {
        return "--frames: cannot make the folder " + path + ": " + failure.message();
    }
    for (const std::string& stale : numberedFrames(path)) {
        if (std::remove(stale.c_str()) != 0) {
            return "--frames: cannot remove " + stale + ": " + std::strerror(errno);
        }
    }
    return "";
}

std::string framePath(const std::string& folder, long long k)
{
    char name[32];
    std::snprintf(name, sizeof name, "/%06lld.png", k);
    return folder + name;
}

bool writeAll(int fd, const void* data, std::size_t size)
{
    const char* from = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = write(fd, from, size);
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
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = writeAll(fd, bytes.data(), bytes.size());
    int reason = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        reason = errno;
    }
    if (!ok) {
        unlink(path.c_str());
        error = "cannot write " + path + ": " + std::strerror(reason) + " (the partial file is removed)";
    }
    return ok;
}

long long fileSize(const std::string& path)
{
    std::error_code failure;
    const auto size = fs::file_size(path, failure);
    return failure ? 0 : static_cast<long long>(size);
}
