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

// Whether two output names are one file: two spellings of one path
// (d/s.mp4, d/./s.mp4, a symbolic link), or two hard links to one file that exists.
bool sameFile(const std::string& one, const std::string& other)
{
    std::error_code failure;
    const std::filesystem::path a = std::filesystem::weakly_canonical(std::filesystem::absolute(std::filesystem::u8path(one)), failure);
    const std::filesystem::path b = std::filesystem::weakly_canonical(std::filesystem::absolute(std::filesystem::u8path(other)), failure);
    return one == other || (!failure && a == b) || std::filesystem::equivalent(std::filesystem::u8path(one), std::filesystem::u8path(other), failure);
}

// Whether standard output is the file at path (`> a.wav` with --wav a.wav).
bool isStandardOutput(const std::string& path)
{
    const platform::FileId out = platform::fileId(STDOUT_FILENO);
    struct stat info = {};
    return (out.regular || out.pipe) && stat(path.c_str(), &info) == 0 && static_cast<unsigned long long>(info.st_dev) == out.device && static_cast<unsigned long long>(info.st_ino) == out.inode;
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
    for (const auto& one : files) {
        for (const auto& other : files) {
            if (&one < &other && !one.second->empty() && !other.second->empty() && sameFile(*one.second, *other.second)) {
                return std::string(one.first) + " and " + other.first + " name the same file, " + *one.second + (*one.second == *other.second ? "" : " and " + *other.second);
            }
        }
        // The raw frames and that output would go into one file.
        if (options.raw && !one.second->empty() && isStandardOutput(*one.second)) {
            return std::string("--raw and ") + one.first + " name the same file: standard output is " + *one.second;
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

VideoSettings videoSettingsOf(const CaptureOptions& options)
{
    VideoSettings settings;
    settings.path = options.videoPath;
    settings.width = options.size.width;
    settings.height = options.size.height;
    settings.fpsNumerator = options.span.fps;
    settings.fpsDenominator = options.span.fpsDenominator;
    settings.audioRate = options.audioRate;
    settings.quality = options.master ? VideoQuality::Master : VideoQuality::Upload;
    settings.filter = options.videoFilter;
    settings.extraArgs = options.videoArgs;
    // A named pipe given with --overwrite: ffmpeg writes a stream there. A
    // device given so is written as it is, and neither is read back.
    struct stat info = {};
    const bool exists = !options.videoPath.empty() && stat(options.videoPath.c_str(), &info) == 0;
    settings.stream = exists && S_ISFIFO(info.st_mode);
    settings.readBack = !exists || S_ISREG(info.st_mode);
    return settings;
}

// Headless whatever the environment says; with a soundtrack to record, the
// disk driver lets the mixer run as fast as it can.
void chooseDrivers(bool wantsSound, bool raw)
{
    platform::setEnvironment("SDL_VIDEODRIVER", "dummy");
    if (!wantsSound) {
        platform::setEnvironment("SDL_AUDIODRIVER", "dummy");
    } else {
        platform::setEnvironment("SDL_AUDIODRIVER", "disk");
        platform::setEnvironment("SDL_DISKAUDIOFILE", platform::kNullDevice);
        platform::setEnvironment("SDL_DISKAUDIODELAY", "0");
    }
    if (raw) {
        platform::binaryStandardOutput();
    }
}

// One capture of a span, once the media have started and the data files
// have loaded: its outputs claimed, the span played into them, every output
// ended, and one line told. The steps, in the order run() takes them, each
// read top to bottom.
class SpanCapture {
public:
    SpanCapture(const CaptureOptions& options, const VideoSettings& videoSettings, Mix_Music* music, TTF_Font* labelFont)
        : options(options)
        , span(options.span)
        , videoSettings(videoSettings)
        , music(music)
        , labelFont(labelFont)
        , wantsVideo(!options.videoPath.empty())
        , wantsSound(!options.wavPath.empty() || wantsVideo)
        , wantsSheet(!options.sheetPath.empty())
        , wantsAll(!options.framesDir.empty() || options.raw || wantsVideo)
        , frameBytes(3LL * options.size.width * options.size.height)
        , scaler(kScreenWidth, kScreenHeight, options.size)
        , sheet(wantsSheet ? options.sheetCount : 1, kScreenWidth, kScreenHeight)
    {
    }

    // The exit status.
    int run()
    {
        ScrollScene scene;
        const int claimed = outputs.claim(options, problem);
        if (claimed != 0) {
            report(problem);
            return claimed;
        }
        noteWhatASecondSignalLeaves();
        ok = startVideoAndSound();
        const bool started = ok;
        FrameWriter writer(frameTargets(), scaler, FrameWriter::worthAThread(frameTargets(), scaler));
        if (ok && drawnTotal() > 0) {
            play(scene, writer);
        }
        endOutputs(writer);
        writeSheet();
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
            report(summary(writer));
        } else {
            report(failureLine(writer));
        }
        // ffmpeg stopped by the same signal (a whole session ended) fails
        // the video, and the capture still ends as that signal asked.
        if (!ok && !(stopped() && wantsVideo && !videoOk && video.endedBySignal())) {
            return kFailed;
        }
        return stopped() ? 128 + stopping::signal() : 0;
    }

private:
    static bool stopped() { return stopping::asked(); }

    // The sound of the first n frames of the span, in sample frames.
    long long soundOf(long long n) const
    {
        return static_cast<long long>(span.tick(n)) * options.audioRate / 1000 - span.firstSample(options.audioRate);
    }

    long long drawnTotal() const { return wantsAll ? span.frameCount() : (wantsSheet ? options.sheetCount : 0); }

    // What a second signal has to leave consistent or remove.
    void noteWhatASecondSignalLeaves()
    {
        rawIsFile = options.raw && platform::fileId(STDOUT_FILENO).regular;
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
    }

    // ffmpeg, then the sound into the WAV and the video: false with the
    // reason in `problem` when either cannot start.
    bool startVideoAndSound()
    {
        if (wantsVideo && !video.start(videoSettings, &outputs.video, problem, &scaler)) {
            return false;
        }
        if (!wantsSound) {
            return true;
        }
        SoundCapture::Sinks sinks;
        sinks.wavPath = options.wavPath;
        if (!options.wavPath.empty()) {
            if (!outputs.wav.empty()) {
                return false;
            }
            sinks.wavFd = outputs.wav.fd();
        }
        sinks.video = wantsVideo ? &video : nullptr;
        sinks.rate = options.audioRate;
        sinks.pacedByFrames = wantsAll;
        return sound.start(music, span.firstSample(SoundCapture::kMixerRate), span.sampleCount(options.audioRate), sinks, problem);
    }

    FrameTargets frameTargets()
    {
        FrameTargets targets;
        targets.framesDir = options.framesDir;
        targets.rawFd = options.raw ? STDOUT_FILENO : -1;
        targets.rawIsFile = rawIsFile;
        targets.video = wantsVideo ? &video : nullptr;
        // Each frame lets its sound through once every other output holds
        // it, just before it is handed to the video: the sound is at most
        // one frame ahead of the pictures handed over, never of the frames
        // that stay, so a frames folder that fills up ends the video at the
        // same frame with the sound of those frames. (Sound ahead of frames
        // only taken, still queued, would be in the video for good.)
        targets.framesReady = [this](long long n) { sound.allow(soundOf(n)); };
        return targets;
    }

    bool forSheet(long long k) const
    {
        return wantsSheet && nextCell < options.sheetCount && ContactSheet::frameForCell(nextCell, options.sheetCount, span.frameCount()) == k;
    }

    // Every frame of the span drawn at its tick and handed to the outputs,
    // until the end, a stop or a failure.
    void play(ScrollScene& scene, FrameWriter& writer)
    {
        const auto wants = [&](long long k) { return wantsAll || forSheet(k); };
        const auto take = [&](long long k, SDL_Surface* drawn) {
            const bool cell = forSheet(k);
            if (wantsAll) {
                RgbImage frame = writer.take();
                surfaceToRgb(drawn, frame);
                if (cell) {
                    sheet.place(nextCell++, frame, ContactSheet::label(span.tick(k)), labelFont);
                }
                if (!writer.write(k, std::move(frame))) {
                    return false;
                }
            } else if (cell) {
                surfaceToRgb(drawn, sheetFrame);
                sheet.place(nextCell++, sheetFrame, ContactSheet::label(span.tick(k)), labelFont);
            }
            progress.frames(++framesTaken);
            // A WAV that cannot be written ends the capture as a stop would.
            return !sound.wavFailed();
        };
        const SetTicks setTicks = [](Uint32 ticks) { captureTicks = ticks; };
        const auto keepGoing = [] { return !stopped(); };
        playSpan(scene, getScreen(), span, setTicks, wants, take, options.paneSpeed, keepGoing);
    }

    // Everything that was started is ended, whatever happened: every frame
    // drawn is written, the video's pictures end so that ffmpeg takes the
    // rest of the sound, the sound file gets its true header, then ffmpeg
    // finishes the video. A capture cut short, by a stop or a failure, ends
    // every output at the frames the outputs other than the video hold.
    void endOutputs(FrameWriter& writer)
    {
        const bool framesOk = writer.finish();
        framesFailed = !framesOk && !writer.videoFailed();
        framesWritten = writer.framesWritten();
        video.endFrames();
        cutShort = wantsAll && framesWritten < span.frameCount();
        stoppedBeforeAFrame = ok && stopped() && wantsAll && framesWritten == 0 && framesOk;
        if (!ok) {
            failures.push_back(problem);
        }
        if (framesFailed) {
            failures.push_back(writer.error());
        }
        if (wantsSound) {
            std::string soundProblem;
            if (cutShort) {
                // The frames every output but the video holds: when the video
                // failed on a frame, the others have it, and its sound.
                sound.shorten(soundOf(writer.framesHeld()));
            }
            const auto stopSound = [&] { return !ok || (stopped() && !wantsAll); };
            const bool soundOk = sound.finish(
                kSoundStallSeconds, [&](double fraction) { progress.sound(fraction); }, stopSound, soundProblem);
            if (ok && !soundOk) {
                failures.push_back(soundProblem);
            }
        }
        if (wantsVideo) {
            endVideo(writer);
        }
        ok = ok && failures.empty();
    }

    void endVideo(const FrameWriter& writer)
    {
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

    // The sheet, only of a whole capture.
    void writeSheet()
    {
        if (!wantsSheet) {
            return;
        }
        const bool tried = ok && !stopped();
        if (tried) {
            std::vector<unsigned char> png;
            ok = encodePng(sheet.image(), PngEffort::Default, png, problem);
            problem = ok ? problem : "cannot write " + options.sheetPath + ": " + problem;
            ok = ok && writeWholeFile(outputs.sheet, png, problem);
            if (!ok) {
                failures.push_back(problem);
            }
        }
        if (!ok || stopped()) {
            outputs.sheet.discard();
        }
        if (!tried && !ok) {
            // A failure elsewhere leaves no sheet; the line says so rather than leave it out.
            failures.push_back("no " + options.sheetPath + ": a sheet is made only of a whole capture");
        }
    }

    // "captured ...: FILE (N bytes), ..." or "stopped by SIGINT after ...: ...".
    std::string summary(const FrameWriter& writer) const
    {
        std::string line;
        if (stopped()) {
            line = std::string("stopped by ") + stopping::signalName(stopping::signal()) + " after ";
            if (wantsAll) {
                const Uint32 doneMs = span.tick(framesTaken) - span.startMs;
                line += counted(framesTaken, "frame") + " of " + std::to_string(span.frameCount()) + ", " + seconds(doneMs) + " of the show from " + seconds(span.startMs) + ":";
            } else if (wantsSound) {
                line += seconds(static_cast<Uint32>(sound.samplesWritten() * 1000 / options.audioRate)) + " of " + seconds(span.durationMs) + " of sound from " + seconds(span.startMs) + ":";
            } else {
                line += counted(framesTaken, "frame") + " of the sheet's " + std::to_string(options.sheetCount) + ":";
            }
        } else if (wantsAll) {
            line = "captured " + counted(span.frameCount(), "frame") + " at " + fpsName(span) + " fps, " + seconds(span.durationMs) + " of the show from " + seconds(span.startMs) + ":";
        } else {
            line = "captured " + seconds(span.durationMs) + " of the show from " + seconds(span.startMs) + ":";
        }
        const char* separator = " ";
        const auto add = [&](const std::string& what) {
            line += separator + what;
            separator = ", ";
        };
        const auto bytes = [](long long count) { return " (" + std::to_string(count) + " bytes)"; };
        if (wantsVideo) {
            add(options.videoPath + (videoSettings.stream ? " (a named pipe)" : !videoSettings.readBack ? " (a device)"
                                                                                                        : bytes(fileSize(options.videoPath))));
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
        return line;
    }

    // Every output that failed says why; every other one cut short by it says so.
    std::string failureLine(const FrameWriter& writer)
    {
        const std::string of = " of " + std::to_string(span.frameCount()) + " frames";
        if (wantsVideo && videoOk && cutShort) {
            failures.push_back(options.videoPath + " holds " + std::to_string(video.framesTaken()) + of);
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
        return line;
    }

    const CaptureOptions& options;
    const FrameSpan& span;
    const VideoSettings& videoSettings;
    Mix_Music* music;
    TTF_Font* labelFont;
    const bool wantsVideo;
    const bool wantsSound;
    const bool wantsSheet;
    const bool wantsAll;
    const long long frameBytes;
    const FrameScaler scaler;

    Outputs outputs;
    VideoOutput video;
    SoundCapture sound;
    ContactSheet sheet;
    RgbImage sheetFrame;
    Progress progress{drawnTotal(), wantsVideo};
    int nextCell = 0;
    bool rawIsFile = false;

    std::string problem;
    std::vector<std::string> failures;
    bool ok = true;
    bool stoppedBeforeAFrame = false;
    bool framesFailed = false;
    bool cutShort = false;
    bool videoOk = true;
    long long framesTaken = 0;
    long long framesWritten = 0;
};

// Everything before the span: the options, the outputs checked, ffmpeg
// tried, the media started and the data files loaded; then the span.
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
    const VideoSettings videoSettings = videoSettingsOf(options);

    // Before SDL (which would put handlers of its own there) and before any
    // thread; after the quick checks, which end the program at once.
    stopping::start();
    if (wantsVideo) {
        const VideoOutput::Trial trial = VideoOutput::tryOut(videoSettings, problem);
        if (trial != VideoOutput::Trial::Accepted) {
            report(problem);
            return trial == VideoOutput::Trial::Refused ? kUsageError : kFailed;
        }
    }

    chooseDrivers(!options.wavPath.empty() || wantsVideo, options.raw);
    if (!initMediaQuietly()) {
        return kFailed;
    }
    Mix_Music* music = loadMusic(kMusicPath);
    TTF_Font* labelFont = !options.sheetPath.empty() ? loadFont(kFontPath, kLabelPoints) : nullptr;
    const int status = SpanCapture(options, videoSettings, music, labelFont).run();
    Mix_FreeMusic(music);
    shutdownMedia();
    return status;
}

} // namespace

extern "C" Uint32 __wrap_SDL_GetTicks(void) { return captureTicks; }

int main(int argc, char* argv[])
{
    const int status = capture(argc, argv);
    stopping::settle();
    return status;
}
