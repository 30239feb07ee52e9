// glass_capture: the demo rendered without a display, with its own clock.
// Start-up as the demo's (the same media libraries, data files and scene),
// then every frame of the span drawn at its own tick count, the soundtrack
// recorded from the mixer meanwhile, and a summary at the end.
#include "capture_options.h"
#include "contact_sheet.h"
#include "frame_scaler.h"
#include "frame_writer.h"
#include "output_files.h"
#include "png_output.h"
#include "posix_io.h"
#include "show.h"
#include "span_player.h"
#include "toolkit.h"
#include "video_output.h"
#include "wav_capture.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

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

// The signal that asked the capture to stop, 0 while none has.
volatile std::sig_atomic_t stopSignal = 0;

// The first signal asks for a clean stop; a second one, for when that takes
// too long (an encoder that hangs), ends the program the signal's usual way.
void askToStop(int signal)
{
    if (stopSignal != 0) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    stopSignal = signal;
}

// SIGINT and SIGTERM end the capture after the frame in hand. SDL sets up
// handlers of its own for them when it starts (they only queue a quit event,
// which nobody reads here) unless a handler is there already; this one is
// installed before and again after, for either SDL library. Blocking writes
// carry on (SA_RESTART), so a frame on its way is written whole.
void stopOnSignals()
{
#ifdef _WIN32
    // Ctrl-C and Ctrl-Break in the console; nothing else raises a signal there.
    std::signal(SIGINT, askToStop);
    std::signal(SIGBREAK, askToStop);
#else
    struct sigaction action = {};
    action.sa_handler = askToStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
#endif
}

const char* signalName(int signal) { return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal"; }

// A line on standard error that says how far the capture is: rewritten in
// place a few times a second on a terminal, a new line every ten seconds
// otherwise (a log file).
class Progress {
public:
    Progress(long long total, bool encoding)
        : total(total)
        , encoding(encoding)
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
        std::snprintf(text, sizeof text, "frame %lld of %lld, %.1f fps%s, %.0f s left", done, total, rate, encoding ? " (ffmpeg encoding)" : "", left);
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
    bool encoding;
    bool tty;
    Clock::time_point begun;
    Clock::time_point lastShown;
    int shownWidth = 0;
};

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

// Every output path checked, nothing made: an empty string when all can be written.
std::string checkOutputs(const CaptureOptions& options)
{
    std::string problem;
    if (options.raw && isatty(STDOUT_FILENO) != 0) {
        return "--raw: standard output is a terminal; send it to a file or a pipe";
    }
    if (!options.framesDir.empty() && !(problem = checkFramesFolder(options.framesDir, options.overwrite)).empty()) {
        return problem;
    }
    const std::pair<const char*, const std::string*> files[] = {
        {"--wav", &options.wavPath}, {"--sheet", &options.sheetPath}, {"--video", &options.videoPath}};
    for (const auto& file : files) {
        if (!file.second->empty() && !(problem = checkOutputFile(file.first, *file.second)).empty()) {
            return problem;
        }
    }
    for (const auto& one : files) {
        for (const auto& other : files) {
            if (&one < &other && !one.second->empty() && *one.second == *other.second) {
                return std::string(one.first) + " and " + other.first + " name the same file, " + *one.second;
            }
        }
    }
    return "";
}

// Where the disk audio driver writes the sound the capture has already recorded.
#ifdef _WIN32
const char* const kDiscardedSound = "NUL";
#else
const char* const kDiscardedSound = "/dev/null";
#endif

// initMedia with the disk audio driver's start-up warning taken out of
// standard error (it names kDiscardedSound); every other line, such as an
// error, passes through.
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
        if (std::strstr(line, "audio driver!") == nullptr && std::strstr(line, (std::string("Writing to file [") + kDiscardedSound + "]").c_str()) == nullptr) {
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
    std::string problem = checkOutputs(options);
    if (!problem.empty()) {
        printError(problem);
        return kUsageError;
    }
    const bool wantsVideo = !options.videoPath.empty();
    if (wantsVideo && !VideoOutput::ffmpegFound()) {
#ifdef _WIN32
        printError("--video: ffmpeg.exe is not on PATH (see README.txt for where to get it)");
#else
        printError("--video: the ffmpeg program is not installed (on Debian: apt-get install ffmpeg)");
#endif
        return kFailed;
    }
    const bool wantsSound = !options.wavPath.empty() || wantsVideo;

    // Headless whatever the environment says; with a soundtrack to record, the
    // disk driver lets the mixer run as fast as it can.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (!wantsSound) {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    } else {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", kDiscardedSound, 1);
        setenv("SDL_DISKAUDIODELAY", "0", 1);
    }
#ifdef SIGPIPE
    // A reader that goes away makes the write fail with a message, not end the process.
    std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef _WIN32
    // The raw frames go out byte for byte, with no line endings added.
    if (options.raw) {
        _setmode(STDOUT_FILENO, O_BINARY);
    }
#endif
    stopOnSignals();
    if (!initMediaQuietly()) {
        return kFailed;
    }
    stopOnSignals();
    if (!options.framesDir.empty() && !(problem = prepareFramesFolder(options.framesDir)).empty()) {
        printError(problem);
        shutdownMedia();
        return kFailed;
    }
    SDL_Surface* screen = getScreen();
    Mix_Music* music = loadMusic(kMusicPath);
    bool ok = true;
    long long framesTaken = 0;
    const auto stopped = [] { return stopSignal != 0; };
    {
        ScrollScene scene;
        VideoOutput video;
        VideoSettings videoSettings;
        videoSettings.path = options.videoPath;
        videoSettings.width = options.size.width;
        videoSettings.height = options.size.height;
        videoSettings.fps = span.fps;
        videoSettings.audioRate = options.audioRate;
        videoSettings.extraArgs = options.videoArgs;
        if (wantsVideo) {
            ok = video.start(videoSettings, problem);
        }
        SoundCapture sound;
        if (ok && wantsSound) {
            SoundCapture::Sinks sinks;
            sinks.wavPath = options.wavPath;
            sinks.pipeFd = video.releaseAudioFd();
            sinks.rate = options.audioRate;
            ok = sound.start(music, span.firstSample(SoundCapture::kMixerRate), span.sampleCount(options.audioRate),
                             sinks, problem);
        }

        const FrameScaler scaler(kScreenWidth, kScreenHeight, options.size);
        FrameTargets targets;
        targets.framesDir = options.framesDir;
        targets.rawFd = options.raw ? STDOUT_FILENO : -1;
        targets.videoFd = video.videoFd();
        FrameWriter writer(targets, scaler, FrameWriter::worthAThread(targets, scaler));

        const bool wantsAll = !options.framesDir.empty() || options.raw || wantsVideo;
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
        Progress progress(drawnTotal, wantsVideo);
        RgbImage sheetFrame;
        const auto take = [&](long long k, SDL_Surface* drawnScreen) {
            const bool forSheet = wantsSheet && nextCell < options.sheetCount && cellFrame(nextCell) == k;
            if (wantsAll) {
                RgbImage frame = writer.take();
                surfaceToRgb(drawnScreen, frame);
                if (forSheet) {
                    sheet.place(nextCell++, frame, ContactSheet::label(span.tick(k)), labelFont);
                }
                if (!writer.write(k, std::move(frame))) {
                    return false;
                }
            } else if (forSheet) {
                surfaceToRgb(drawnScreen, sheetFrame);
                sheet.place(nextCell++, sheetFrame, ContactSheet::label(span.tick(k)), labelFont);
            }
            progress.frames(++framesTaken);
            return true;
        };
        const SetTicks setTicks = [](Uint32 ticks) { captureTicks = ticks; };
        if (ok && drawnTotal > 0) {
            playSpan(scene, screen, span, setTicks, wants, take, options.paneSpeed, [&] { return !stopped(); });
        }
        // Everything that was started is ended, whatever happened: every frame
        // drawn is written, the video's pictures end so that ffmpeg takes the
        // rest of the sound, the sound file gets its true header, then ffmpeg
        // finishes the video.
        const bool framesOk = writer.finish();
        if (ok && !framesOk && !writer.videoFailed()) {
            problem = writer.error();
            ok = false;
        }
        video.closeVideo();
        if (wantsSound) {
            std::string soundProblem;
            // Stopped early: the sound of the frames there are, when there are frames.
            if (stopped() && wantsAll) {
                const long long endMs = span.tick(framesTaken);
                sound.shorten(endMs * options.audioRate / 1000 - span.firstSample(options.audioRate));
            }
            const auto stopSound = [&] { return !ok || !framesOk || (stopped() && !wantsAll); };
            const bool soundOk = sound.finish(
                kSoundStallSeconds, [&](double fraction) { progress.sound(fraction); }, stopSound, soundProblem);
            if (ok && !soundOk) {
                problem = soundProblem;
                ok = false;
            }
        }
        if (wantsVideo) {
            std::string videoProblem;
            const bool videoOk = video.finish(videoProblem);
            if (!videoOk && (ok || writer.videoFailed())) {
                problem = videoProblem;
                ok = false;
            } else if (ok && !framesOk) {
                problem = writer.error();
                ok = false;
            }
        }
        if (ok && wantsSheet && !stopped()) {
            ok = writePng(options.sheetPath, sheet.image(), problem, PngEffort::Default);
        }
        progress.end();
        if (ok) {
            const Uint32 doneMs = stopped() && wantsAll ? static_cast<Uint32>(framesTaken * 1000 / span.fps) : span.durationMs;
            std::string summary;
            if (stopped()) {
                summary = std::string("stopped by ") + signalName(stopSignal) + " after ";
                if (wantsAll) {
                    summary += counted(framesTaken, "frame") + " of " + std::to_string(span.frameCount()) + ", " + seconds(doneMs) + " of the show from " + seconds(span.startMs) + ":";
                } else if (wantsSound) {
                    summary += seconds(static_cast<Uint32>(sound.samplesWritten() * 1000 / options.audioRate)) + " of " + seconds(span.durationMs) + " of sound from " + seconds(span.startMs) + ":";
                } else {
                    summary += counted(framesTaken, "frame") + " of the sheet's " + std::to_string(options.sheetCount) + ":";
                }
            } else if (wantsAll) {
                summary = "captured " + counted(span.frameCount(), "frame") + " at " + std::to_string(span.fps) + " fps, " + seconds(span.durationMs) + " of the show from " + seconds(span.startMs) + ":";
            } else {
                summary = "captured " + seconds(span.durationMs) + " of the show from " + seconds(span.startMs) + ":";
            }
            const char* separator = " ";
            const auto add = [&](const std::string& what) {
                summary += separator + what;
                separator = ", ";
            };
            const auto bytes = [](long long count) { return " (" + std::to_string(count) + " bytes)"; };
            if (wantsVideo) {
                add(options.videoPath + bytes(fileSize(options.videoPath)));
            }
            if (!options.framesDir.empty()) {
                add(counted(writer.pngFiles(), "PNG file") + " in " + options.framesDir + bytes(writer.pngBytes()));
            }
            if (options.raw) {
                add("raw RGB24 on standard output" + bytes(framesTaken * 3LL * options.size.width * options.size.height));
            }
            if (!options.wavPath.empty()) {
                add(options.wavPath + (sound.rf64() ? " (RF64)" : "") + bytes(sound.fileBytes()));
            }
            if (wantsSheet) {
                add(stopped() ? "no sheet" : options.sheetPath + " with " + counted(options.sheetCount, "frame") + bytes(fileSize(options.sheetPath)));
            }
            printError(summary);
        } else {
            printError(problem);
        }
        Mix_FreeMusic(music);
    }
    shutdownMedia();
    if (!ok) {
        return kFailed;
    }
    return stopped() ? 128 + stopSignal : 0;
}
