// glass_capture: the demo rendered without a display, with its own clock.
// Start-up as the demo's (the same media libraries, data files and scene),
// then every frame of the span drawn at its own tick count, the soundtrack
// recorded from the mixer meanwhile, and a summary at the end.
#include "capture_options.h"
#include "contact_sheet.h"
#include "frame_scaler.h"
#include "frame_writer.h"
#include "output_files.h"
#include "platform.h"
#include "png_output.h"
#include "show.h"
#include "span_player.h"
#include "stopping.h"
#include "toolkit.h"
#include "video_output.h"
#include "wav_capture.h"

#include <cerrno>
#include <chrono>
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
// Sample frames of sound that ffmpeg takes in before it reads past the first picture.
constexpr long long kSoundLead = 1024;

// The tick count the whole program sees: the build links every call of
// SDL_GetTicks() in the demo's code to __wrap_SDL_GetTicks below.
Uint32 captureTicks = 0;

// A line on standard error that says how far the capture is: rewritten in
// place a few times a second on a terminal, a new line every ten seconds
// otherwise (a log file).
class Progress {
public:
    Progress(long long total, bool encoding)
        : total(total)
        , encoding(encoding)
        , tty(platform::isTerminal(STDERR_FILENO))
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
    if (options.raw && platform::isTerminal(STDOUT_FILENO)) {
        return "--raw: standard output is a terminal; send it to a file or a pipe";
    }
    if (!options.framesDir.empty() && !(problem = checkFramesFolder(options.framesDir, options.overwrite)).empty()) {
        return problem;
    }
    const std::pair<const char*, const std::string*> files[] = {
        {"--wav", &options.wavPath}, {"--sheet", &options.sheetPath}, {"--video", &options.videoPath}};
    // Two spellings of one file (d/s.mp4, d/./s.mp4, a link) are one file.
    const auto sameFile = [](const std::string& one, const std::string& other) {
        std::error_code failure;
        const std::filesystem::path a = std::filesystem::weakly_canonical(std::filesystem::absolute(one), failure);
        const std::filesystem::path b = std::filesystem::weakly_canonical(std::filesystem::absolute(other), failure);
        return one == other || (!failure && a == b);
    };
    for (const auto& one : files) {
        for (const auto& other : files) {
            if (&one < &other && !one.second->empty() && !other.second->empty() && sameFile(*one.second, *other.second)) {
                return std::string(one.first) + " and " + other.first + " name the same file, " + *one.second + (*one.second == *other.second ? "" : " and " + *other.second);
            }
        }
    }
    for (const auto& file : files) {
        if (!file.second->empty() && !(problem = checkOutputFile(file.first, *file.second, options.overwrite)).empty()) {
            return problem;
        }
    }
    return "";
}

// initMedia with the disk audio driver's start-up warning taken out of
// standard error (it names the null device, where the capture sends the
// sound it has already recorded); every other line, such as an error, passes through.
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
    const std::string warning = std::string("Writing to file [") + platform::kNullDevice + "]";
    char line[1024];
    while (std::fgets(line, sizeof line, held) != nullptr) {
        if (std::strstr(line, "audio driver!") == nullptr && std::strstr(line, warning.c_str()) == nullptr) {
            std::fputs(line, stderr);
        }
    }
    std::fclose(held);
    return started;
}

// The outputs of a run, claimed (made and locked) once the data files have
// loaded, so a missing one leaves nothing behind.
struct Outputs {
    FramesFolder frames;
    OutputFile wav;
    OutputFile sheet;
    OutputFile video;

    // The status to end with when a claim fails (2 for a path in use or
    // there already), 0 when all are claimed; whatever was made is removed.
    int claim(const CaptureOptions& options, std::string& error)
    {
        ClaimResult result = ClaimResult::Ok;
        if (!options.framesDir.empty()) {
            result = frames.claim(options.framesDir, options.overwrite, error);
        }
        const std::pair<OutputFile*, std::pair<const char*, const std::string*>> files[] = {
            {&wav, {"--wav", &options.wavPath}}, {&sheet, {"--sheet", &options.sheetPath}}, {&video, {"--video", &options.videoPath}}};
        for (const auto& file : files) {
            if (result == ClaimResult::Ok && !file.second.second->empty()) {
                result = file.first->claim(file.second.first, *file.second.second, options.overwrite, error);
            }
        }
        if (result == ClaimResult::Ok) {
            return 0;
        }
        discard();
        return result == ClaimResult::Failed ? kFailed : kUsageError;
    }

    void discard()
    {
        frames.discard();
        wav.discard();
        sheet.discard();
        video.discard();
    }
};

// "60", "59.94".
std::string fpsName(const FrameSpan& span)
{
    if (span.fpsDenominator == 1) {
        return std::to_string(span.fps);
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(span.fps) / span.fpsDenominator);
    std::string name = text;
    name.erase(name.find_last_not_of('0') + 1);
    return name;
}

// "0.150 s of 30.000 s".
std::string secondsOf(long long samples, long long planned, int rate)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f s of %.3f s", static_cast<double>(samples) / rate, static_cast<double>(planned) / rate);
    return text;
}

// A failure told while a second signal ends the capture would be the
// signal's doing: that is told by the signal's own line.
void report(const std::string& line)
{
    stopping::settle();
    printError(line);
}

int capture(int argc, char* argv[])
{
    const std::string program = std::filesystem::u8path(argv[0]).filename().u8string();
    const ParsedOptions parsed = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.options.help) {
        std::fputs(usageText(program).c_str(), stdout);
        return 0;
    }
    if (parsed.options.version) {
        std::printf("%s %s\n", std::filesystem::path(argv[0]).stem().string().c_str(), GLASS_VERSION);
        return 0;
    }
    if (!parsed.error.empty()) {
        report(parsed.error);
        return kUsageError;
    }
    const CaptureOptions& options = parsed.options;
    const FrameSpan& span = options.span;
    // A reader that goes away, or a file-size limit, makes the write fail
    // with a message naming the file, instead of ending the process. ffmpeg
    // keeps SIGXFSZ ignored too.
    platform::keepWritingFailuresAsErrors();
    std::string problem = checkOutputs(options);
    if (!problem.empty()) {
        report(problem);
        return kUsageError;
    }
    const bool wantsVideo = !options.videoPath.empty();
    if (wantsVideo && !VideoOutput::ffmpegFound()) {
        report(platform::kNoFfmpeg);
        return kFailed;
    }
    const bool wantsSound = !options.wavPath.empty() || wantsVideo;
    VideoSettings videoSettings;
    videoSettings.path = options.videoPath;
    videoSettings.width = options.size.width;
    videoSettings.height = options.size.height;
    videoSettings.fpsNumerator = span.fps;
    videoSettings.fpsDenominator = span.fpsDenominator;
    videoSettings.audioRate = options.audioRate;
    videoSettings.quality = options.master ? VideoQuality::Master : VideoQuality::Upload;
    videoSettings.filter = options.videoFilter;
    videoSettings.extraArgs = options.videoArgs;

    // Before SDL (which would put handlers of its own there) and before any
    // thread; after the quick checks, which end the program at once.
    stopping::start();
    if (wantsVideo && !VideoOutput::tryOut(videoSettings, problem)) {
        report(problem);
        return kUsageError;
    }

    // Headless whatever the environment says; with a soundtrack to record, the
    // disk driver lets the mixer run as fast as it can.
    platform::setEnvironment("SDL_VIDEODRIVER", "dummy");
    if (!wantsSound) {
        platform::setEnvironment("SDL_AUDIODRIVER", "dummy");
    } else {
        platform::setEnvironment("SDL_AUDIODRIVER", "disk");
        platform::setEnvironment("SDL_DISKAUDIOFILE", platform::kNullDevice);
        platform::setEnvironment("SDL_DISKAUDIODELAY", "0");
    }
    if (options.raw) {
        platform::binaryStandardOutput();
    }
    if (!initMediaQuietly()) {
        return kFailed;
    }
    SDL_Surface* screen = getScreen();
    Mix_Music* music = loadMusic(kMusicPath);
    const bool wantsSheet = !options.sheetPath.empty();
    TTF_Font* labelFont = wantsSheet ? loadFont(kFontPath, kLabelPoints) : nullptr;
    bool ok = true;
    bool stoppedBeforeAFrame = false;
    long long framesTaken = 0;
    const auto stopped = [] { return stopping::asked(); };
    Outputs outputs;
    int status = 0;
    {
        ScrollScene scene;
        status = outputs.claim(options, problem);
        if (status != 0) {
            report(problem);
            Mix_FreeMusic(music);
            shutdownMedia();
            return status;
        }
        // What a second signal has to leave consistent or remove.
        const bool rawIsFile = options.raw && platform::fileId(STDOUT_FILENO).regular;
        const long long frameBytes = 3LL * options.size.width * options.size.height;
        if (!options.framesDir.empty()) {
            stopping::noteIncomplete("the frames in " + options.framesDir);
        }
        if (options.raw) {
            stopping::noteIncomplete("the raw frames on standard output");
            if (rawIsFile) {
                stopping::setRawFile(STDOUT_FILENO, frameBytes);
            }
        }
        if (wantsSheet) {
            stopping::removeWhenCut(&outputs.sheet);
        }

        VideoOutput video;
        if (wantsVideo) {
            ok = video.start(videoSettings, &outputs.video, problem);
        }
        const bool wantsAll = !options.framesDir.empty() || options.raw || wantsVideo;
        // The sound of the first n frames of the span, in sample frames.
        const auto soundOf = [&](long long n) {
            return static_cast<long long>(span.tick(n)) * options.audioRate / 1000 - span.firstSample(options.audioRate);
        };
        SoundCapture sound;
        if (ok && wantsSound) {
            SoundCapture::Sinks sinks;
            sinks.wavPath = options.wavPath;
            if (!options.wavPath.empty()) {
                ok = outputs.wav.empty();
                sinks.wavFd = outputs.wav.fd();
            }
            sinks.pipeFd = video.releaseAudioFd();
            sinks.rate = options.audioRate;
            sinks.pacedByFrames = wantsAll;
            ok = ok && sound.start(music, span.firstSample(SoundCapture::kMixerRate), span.sampleCount(options.audioRate), sinks, problem);
        }

        const FrameScaler scaler(kScreenWidth, kScreenHeight, options.size);
        FrameTargets targets;
        targets.framesDir = options.framesDir;
        targets.rawFd = options.raw ? STDOUT_FILENO : -1;
        targets.rawIsFile = rawIsFile;
        targets.videoFd = video.videoFd();
        // Each frame lets its sound through once every other output holds
        // it, just before its picture goes to ffmpeg: the sound is at most
        // one frame ahead of the pictures piped, never of the frames that
        // stay, so a frames folder that fills up ends the video at the same
        // frame with the sound of those frames. (Sound ahead of frames only
        // taken, still queued, would be in the video for good.)
        targets.framesReady = [&](long long n) { sound.allow(soundOf(n)); };
        FrameWriter writer(targets, scaler, FrameWriter::worthAThread(targets, scaler));
        // ffmpeg reads a first block of sound before it reads on: that much
        // goes ahead of the frames.
        sound.allow(wantsVideo ? kSoundLead : 0);

        ContactSheet sheet(wantsSheet ? options.sheetCount : 1, kScreenWidth, kScreenHeight);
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
            // A WAV that cannot be written ends the capture as a stop would.
            return !sound.wavFailed();
        };
        const SetTicks setTicks = [](Uint32 ticks) { captureTicks = ticks; };
        const bool started = ok;
        if (ok && drawnTotal > 0) {
            // A stop lets the frames catch up with the sound already sent
            // (the first block, at most kSoundLead), so each output ends
            // with as much sound as pictures.
            const auto keepGoing = [&] {
                return !stopped() || (wantsAll && framesTaken > 0 && soundOf(framesTaken) < sound.samplesWritten());
            };
            playSpan(scene, screen, span, setTicks, wants, take, options.paneSpeed, keepGoing);
        }
        // Everything that was started is ended, whatever happened: every frame
        // drawn is written, the video's pictures end so that ffmpeg takes the
        // rest of the sound, the sound file gets its true header, then ffmpeg
        // finishes the video. A capture cut short, by a stop or a failure,
        // ends every output at the frames written.
        const bool framesOk = writer.finish();
        const bool framesFailed = !framesOk && !writer.videoFailed();
        const long long framesWritten = writer.framesWritten();
        video.closeVideo();
        const bool cutShort = wantsAll && framesWritten < span.frameCount();
        stoppedBeforeAFrame = ok && stopped() && wantsAll && framesWritten == 0 && framesOk;
        std::vector<std::string> failures;
        if (!ok) {
            failures.push_back(problem);
        }
        if (framesFailed) {
            failures.push_back(writer.error());
        }
        bool soundOk = true;
        if (wantsSound) {
            std::string soundProblem;
            if (cutShort) {
                sound.shorten(soundOf(framesWritten));
            }
            const auto stopSound = [&] { return !ok || (stopped() && !wantsAll); };
            soundOk = sound.finish(
                kSoundStallSeconds, [&](double fraction) { progress.sound(fraction); }, stopSound, soundProblem);
            if (ok && !soundOk) {
                failures.push_back(soundProblem);
            }
        }
        bool videoOk = true;
        if (wantsVideo) {
            std::string videoProblem;
            videoOk = video.finish(stoppedBeforeAFrame ? -1 : framesWritten, videoProblem);
            if (videoOk && cutShort) {
                // Finished, shorter than the span: a second signal from here on still names it.
                stopping::noteIncomplete(options.videoPath);
            }
            if (!videoOk && (ok || writer.videoFailed())) {
                failures.push_back(videoProblem + (outputs.video.discard() ? " (the partial file is removed)" : ""));
            } else if (!videoOk) {
                outputs.video.discard();
            }
        }
        ok = ok && failures.empty();
        const bool sheetTried = ok && wantsSheet && !stopped();
        if (sheetTried) {
            std::vector<unsigned char> png;
            ok = encodePng(sheet.image(), PngEffort::Default, png, problem);
            problem = ok ? problem : "cannot write " + options.sheetPath + ": " + problem;
            ok = ok && writeWholeFile(outputs.sheet, png, problem);
            if (!ok) {
                failures.push_back(problem);
            }
        }
        if (wantsSheet && (!ok || stopped())) {
            outputs.sheet.discard();
        }
        if (wantsSheet && !sheetTried && !ok) {
            // A failure elsewhere leaves no sheet; the line says so rather than leave it out.
            failures.push_back("no " + options.sheetPath + ": a sheet is made only of a whole capture");
        }
        stopping::clearOutputs();
        progress.end();
        if (!started) {
            // Nothing of the span was made: nothing of it stays.
            outputs.discard();
            report(problem);
        } else if (stoppedBeforeAFrame && ok) {
            outputs.discard();
            report(std::string("stopped by ") + stopping::signalName(stopping::signal()) + " before the first frame of the span: nothing written");
        } else if (ok) {
            const Uint32 doneMs = stopped() && wantsAll ? span.tick(framesTaken) - span.startMs : span.durationMs;
            std::string summary;
            if (stopped()) {
                summary = std::string("stopped by ") + stopping::signalName(stopping::signal()) + " after ";
                if (wantsAll) {
                    summary += counted(framesTaken, "frame") + " of " + std::to_string(span.frameCount()) + ", " + seconds(doneMs) + " of the show from " + seconds(span.startMs) + ":";
                } else if (wantsSound) {
                    summary += seconds(static_cast<Uint32>(sound.samplesWritten() * 1000 / options.audioRate)) + " of " + seconds(span.durationMs) + " of sound from " + seconds(span.startMs) + ":";
                } else {
                    summary += counted(framesTaken, "frame") + " of the sheet's " + std::to_string(options.sheetCount) + ":";
                }
            } else if (wantsAll) {
                summary = "captured " + counted(span.frameCount(), "frame") + " at " + fpsName(span) + " fps, " + seconds(span.durationMs) + " of the show from " + seconds(span.startMs) + ":";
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
                add("raw RGB24 on standard output" + bytes(writer.rawFrames() * frameBytes));
            }
            if (!options.wavPath.empty()) {
                add(options.wavPath + (sound.rf64() ? " (RF64)" : "") + bytes(sound.fileBytes()));
            }
            if (wantsSheet) {
                add(stopped() ? "no sheet" : options.sheetPath + " with " + counted(options.sheetCount, "frame") + bytes(fileSize(options.sheetPath)));
            }
            report(summary);
        } else {
            // Every output that failed says why; every other one cut short by it says so.
            const std::string of = " of " + std::to_string(span.frameCount()) + " frames";
            if (wantsVideo && videoOk && cutShort) {
                failures.push_back(options.videoPath + " holds " + std::to_string(writer.videoFrames()) + of);
            }
            if (!options.framesDir.empty() && !(framesFailed && !writer.rawFailed()) && cutShort) {
                failures.push_back(options.framesDir + " holds " + std::to_string(writer.pngFiles()) + of);
            }
            if (options.raw && !writer.rawFailed() && cutShort) {
                failures.push_back("standard output has " + std::to_string(writer.rawFrames()) + of);
            }
            if (!options.wavPath.empty() && !sound.wavFailed() && sound.samplesInFile() < sound.samplesPlanned()) {
                failures.push_back(options.wavPath + " holds " + secondsOf(sound.samplesInFile(), sound.samplesPlanned(), options.audioRate) + " of sound");
            }
            std::string line;
            for (const std::string& failure : failures) {
                line += (line.empty() ? "" : "; ") + failure;
            }
            report(line);
        }
        Mix_FreeMusic(music);
    }
    shutdownMedia();
    if (!ok) {
        return kFailed;
    }
    return stopped() ? 128 + stopping::signal() : 0;
}

} // namespace

extern "C" Uint32 __wrap_SDL_GetTicks(void) { return captureTicks; }

int main(int argc, char* argv[])
{
    const int status = capture(argc, argv);
    stopping::settle();
    return status;
}
