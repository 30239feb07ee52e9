// glass_capture: the demo rendered without a display, with its own clock.
// Start-up as the demo's (the same media libraries, data files and scene),
// then every frame of the span drawn at its own tick count, the soundtrack
// recorded from the mixer meanwhile, and a summary at the end.
#include "capture_options.h"
#include "contact_sheet.h"
#include "png_output.h"
#include "show.h"
#include "span_player.h"
#include "toolkit.h"
#include "wav_capture.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace {

constexpr Uint32 kVideoFlags = SDL_HWSURFACE | SDL_DOUBLEBUF;
const char* const kFontPath = "res/bigFont.ttf";
constexpr int kLabelPoints = 15;
constexpr int kFailed = 1;
constexpr int kUsageError = 2;
// The mixer fills a buffer every 93 ms of sound; this long without one means it has stopped.
constexpr int kSoundStallSeconds = 10;

// The tick count the whole program sees: the build links every call of
// SDL_GetTicks() in the demo's code to __wrap_SDL_GetTicks below.
Uint32 captureTicks = 0;

// A line on standard error that says how far the capture is: rewritten in
// place a few times a second on a terminal, a new line every ten seconds
// otherwise (a log file).
class Progress {
public:
    explicit Progress(long long total)
        : total(total)
        , tty(isatty(STDERR_FILENO) != 0)
        , begun(Clock::now())
        , lastShown(begun)
    {
    }

    void frames(long long done)
    {
        if (!due()) {
            return;
        }
        const double seconds = secondsSince(begun);
        const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
        const double left = rate > 0 ? static_cast<double>(total - done) / rate : 0;
        char text[128];
        std::snprintf(text, sizeof text, "frame %lld of %lld, %.1f fps, %.0f s left", done, total, rate, left);
        show(text);
    }

    void sound(double fraction)
    {
        if (!due()) {
            return;
        }
        char text[128];
        std::snprintf(text, sizeof text, "sound %.0f%% recorded", fraction * 100);
        show(text);
    }

    // Clears the line, if one was shown on a terminal.
    void end()
    {
        if (tty && shownWidth > 0) {
            std::fprintf(stderr, "\r%*s\r", shownWidth, "");
        }
    }

private:
    using Clock = std::chrono::steady_clock;

    static double secondsSince(Clock::time_point then)
    {
        return std::chrono::duration<double>(Clock::now() - then).count();
    }

    bool due() const { return secondsSince(lastShown) >= (tty ? 0.25 : 10.0); }

    void show(const char* text)
    {
        lastShown = Clock::now();
        if (tty) {
            const int width = std::fprintf(stderr, "\r%s", text) - 1;
            if (width < shownWidth) {
                std::fprintf(stderr, "%*s", shownWidth - width, "");
            }
            shownWidth = width > shownWidth ? width : shownWidth;
        } else {
            std::fprintf(stderr, "%s\n", text);
        }
    }

    long long total;
    bool tty;
    Clock::time_point begun;
    Clock::time_point lastShown;
    int shownWidth = 0;
};

// An empty string when a file can be written at path; the check leaves no file behind.
std::string checkWritableFile(const std::string& option, const std::string& path)
{
    const bool existed = std::filesystem::exists(path);
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (file == nullptr) {
        return option + ": cannot write " + path + ": " + std::strerror(errno);
    }
    std::fclose(file);
    if (!existed) {
        std::remove(path.c_str());
    }
    return "";
}

// Makes the folder when it is missing; an empty string when files can be written in it.
std::string prepareFolder(const std::string& path)
{
    std::error_code failure;
    std::filesystem::create_directories(path, failure);
    if (failure) {
        return "--frames: cannot make the folder " + path + ": " + failure.message();
    }
    if (!std::filesystem::is_directory(path)) {
        return "--frames: " + path + " is not a folder";
    }
    if (access(path.c_str(), W_OK) != 0) {
        return "--frames: cannot write in " + path + ": " + std::strerror(errno);
    }
    return "";
}

std::string framePath(const std::string& folder, long long k)
{
    char name[32];
    std::snprintf(name, sizeof name, "/%06lld.png", k);
    return folder + name;
}

long long fileSize(const std::string& path)
{
    std::error_code failure;
    const auto size = std::filesystem::file_size(path, failure);
    return failure ? 0 : static_cast<long long>(size);
}

// "1 frame", "6 frames".
std::string counted(long long count, const std::string& noun)
{
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string seconds(Uint32 ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%u.%03u s", ms / 1000, ms % 1000);
    return text;
}

// initMedia with the disk audio driver's start-up warning taken out of
// standard error (it names /dev/null, where the capture sends the sound it
// has already recorded); every other line, such as an error, passes through.
bool initMediaQuietly()
{
    std::fflush(stderr);
    std::FILE* held = std::tmpfile();
    const int saved = held != nullptr ? dup(STDERR_FILENO) : -1;
    if (saved < 0) {
        return initMedia(kCaption, kScreenWidth, kScreenHeight, kScreenDepth, 0, kVideoFlags);
    }
    dup2(fileno(held), STDERR_FILENO);
    const bool started = initMedia(kCaption, kScreenWidth, kScreenHeight, kScreenDepth, 0, kVideoFlags);
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::rewind(held);
    char line[1024];
    while (std::fgets(line, sizeof line, held) != nullptr) {
        if (std::strstr(line, "audio driver!") == nullptr && std::strstr(line, "Writing to file [/dev/null]") == nullptr) {
            std::fputs(line, stderr);
        }
    }
    std::fclose(held);
    return started;
}

} // namespace

extern "C" Uint32 __wrap_SDL_GetTicks(void) { return captureTicks; }

int main(int argc, char* argv[])
{
    const std::string program = std::filesystem::path(argv[0]).filename().string();
    const ParsedOptions parsed = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.options.help) {
        std::fputs(usageText(program).c_str(), stdout);
        return 0;
    }
    if (!parsed.error.empty()) {
        printError(parsed.error);
        return kUsageError;
    }
    const CaptureOptions& options = parsed.options;
    const FrameSpan& span = options.span;
    std::string problem;
    if (options.raw && isatty(STDOUT_FILENO) != 0) {
        problem = "--raw: standard output is a terminal; send it to a file or a pipe";
    } else if (!options.framesDir.empty()) {
        problem = prepareFolder(options.framesDir);
    }
    if (problem.empty() && !options.wavPath.empty()) {
        problem = checkWritableFile("--wav", options.wavPath);
    }
    if (problem.empty() && !options.sheetPath.empty()) {
        problem = checkWritableFile("--sheet", options.sheetPath);
    }
    if (!problem.empty()) {
        printError(problem);
        return kUsageError;
    }

    // Headless whatever the environment says; with a soundtrack to record, the
    // disk driver lets the mixer run as fast as it can.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (options.wavPath.empty()) {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    } else {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
        setenv("SDL_DISKAUDIODELAY", "0", 1);
    }
    if (!initMediaQuietly()) {
        return kFailed;
    }
    SDL_Surface* screen = getScreen();
    Mix_Music* music = loadMusic(kMusicPath);
    bool ok = true;
    long long framesWritten = 0;
    long long frameBytes = 0;
    {
        ScrollScene scene;
        SoundCapture sound;
        if (!options.wavPath.empty()) {
            const int rate = SoundCapture::kRate;
            ok = sound.start(music, span.firstSample(rate), span.sampleCount(rate), options.wavPath, problem);
        }

        const bool wantsAll = !options.framesDir.empty() || options.raw;
        const bool wantsSheet = !options.sheetPath.empty();
        ContactSheet sheet(wantsSheet ? options.sheetCount : 1, kScreenWidth, kScreenHeight);
        TTF_Font* labelFont = wantsSheet ? loadFont(kFontPath, kLabelPoints) : nullptr;
        int nextCell = 0;
        const auto cellFrame = [&](int cell) {
            return ContactSheet::frameForCell(cell, options.sheetCount, span.frameCount());
        };
        const auto wants = [&](long long k) {
            return wantsAll || (wantsSheet && nextCell < options.sheetCount && cellFrame(nextCell) == k);
        };
        const long long drawnTotal = wantsAll ? span.frameCount() : (wantsSheet ? options.sheetCount : 0);
        Progress progress(drawnTotal);
        long long drawn = 0;
        RgbImage frame;
        // A reader that goes away makes the write fail with a message, not end the process.
        std::signal(SIGPIPE, SIG_IGN);
        const auto take = [&](long long k, SDL_Surface* drawnScreen) {
            surfaceToRgb(drawnScreen, frame);
            if (!options.framesDir.empty()) {
                const std::string path = framePath(options.framesDir, k);
                if (!writePng(path, frame, problem)) {
                    return false;
                }
                ++framesWritten;
                frameBytes += fileSize(path);
            }
            if (options.raw && !writeRaw(stdout, frame)) {
                problem = std::string("cannot write the frames to standard output: ") + std::strerror(errno);
                return false;
            }
            if (wantsSheet && nextCell < options.sheetCount && cellFrame(nextCell) == k) {
                sheet.place(nextCell++, frame, ContactSheet::label(span.tick(k)), labelFont);
            }
            progress.frames(++drawn);
            return true;
        };
        const SetTicks setTicks = [](Uint32 ticks) { captureTicks = ticks; };
        if (ok && drawnTotal > 0) {
            ok = playSpan(scene, screen, span, setTicks, wants, take, options.paneSpeed);
        }
        if (ok && options.raw && std::fflush(stdout) != 0) {
            problem = std::string("cannot write the frames to standard output: ") + std::strerror(errno);
            ok = false;
        }
        if (ok && !options.wavPath.empty()) {
            ok = sound.finish(
                kSoundStallSeconds, [&](double fraction) { progress.sound(fraction); }, problem);
        }
        if (ok && wantsSheet) {
            ok = writePng(options.sheetPath, sheet.image(), problem);
        }
        progress.end();
        if (ok) {
            std::string summary = "captured " + counted(span.frameCount(), "frame") + " at " + std::to_string(span.fps) + " fps, " + seconds(span.durationMs) + " of the show from " + seconds(span.startMs) + ":";
            const char* separator = " ";
            const auto add = [&](const std::string& what, long long bytes) {
                summary += separator + what + " (" + std::to_string(bytes) + " bytes)";
                separator = ", ";
            };
            if (!options.framesDir.empty()) {
                add(counted(framesWritten, "PNG file") + " in " + options.framesDir, frameBytes);
            }
            if (options.raw) {
                add("raw RGB24 on standard output",
                    span.frameCount() * static_cast<long long>(frame.pixels.size()));
            }
            if (!options.wavPath.empty()) {
                add(options.wavPath, sound.fileBytes());
            }
            if (wantsSheet) {
                add(options.sheetPath + " with " + counted(options.sheetCount, "frame"),
                    fileSize(options.sheetPath));
            }
            printError(summary);
        } else {
            printError(problem);
        }
        Mix_FreeMusic(music);
    }
    shutdownMedia();
    return ok ? 0 : kFailed;
}
