// The capture's pieces: its clock arithmetic, its command line, its pictures,
// and the frames it plays against the ones the demo's own loop draws at the
// same tick counts (the clock comes from the seams here, from the capture
// program's own wrap in the real thing). Built once per edition.
#include "capture_options.h"
#include "contact_sheet.h"
#include "edition.h"
#include "frame_scaler.h"
#include "frame_timing.h"
#include "output_files.h"
#include "png_output.h"
#include "seams.h"
#include "span_player.h"
#include "toolkit.h"
#include "video_output.h"
#include "wav_capture.h"

#include <SDL/SDL_image.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// --- The clock ----------------------------------------------------------------

TEST(FrameSpanTest, TicksFollowTheGridBackToTheFirstFrameAtZero)
{
    struct Case {
        Uint32 startMs;
        int fps;
        long long firstFrame;
        std::vector<Uint32> ticksFromFirst; // tick(firstFrame), tick(firstFrame + 1), ...
    };
    const Case cases[] = {
        {0, 60, 0, {0, 16, 33, 50, 66, 83, 100}},
        // 50 ms is on the 60 fps grid: the frames before it are those of a capture from 0.
        {50, 60, -3, {0, 16, 33, 50, 66, 83}},
        // 40 ms is not: the grid is anchored at the start and runs back to 6 ms.
        {40, 60, -2, {6, 23, 40, 56, 73}},
        {201408, 500, -100704, {0, 2, 4}},
        {1000, 1, -1, {0, 1000, 2000}},
        {5, 1000, -5, {0, 1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        FrameSpan span;
        span.startMs = c.startMs;
        span.fps = c.fps;
        EXPECT_EQ(c.firstFrame, span.firstFrame()) << "start " << c.startMs << " ms at " << c.fps << " fps";
        for (std::size_t i = 0; i < c.ticksFromFirst.size(); ++i) {
            const long long k = span.firstFrame() + static_cast<long long>(i);
            EXPECT_EQ(c.ticksFromFirst[i], span.tick(k)) << "frame " << k << " of start " << c.startMs << " ms at " << c.fps << " fps";
        }
    }
}

TEST(FrameSpanTest, CountsFramesAndSamplesOfASpan)
{
    struct Case {
        Uint32 startMs, durationMs;
        int fps;
        long long frames, firstSample, samples;
    };
    const Case cases[] = {
        {0, 1000, 60, 60, 0, 22050},
        {0, 1001, 60, 61, 0, 22072}, // a frame at 1000 ms lies inside the span
        {0, 50, 60, 3, 0, 1102},     // ticks 0, 16, 33
        {1000, 100, 60, 6, 22050, 2205},
        {80000, 50, 60, 3, 1764000, 1102}, // 80050 ms is 1765102.5 samples: the bound rounds down
        {76800, 2000, 25, 50, 1693440, 44100},
        {86400000, 86400000, 1000, 86400000, 1905120000, 1905120000},
    };
    for (const Case& c : cases) {
        FrameSpan span;
        span.startMs = c.startMs;
        span.durationMs = c.durationMs;
        span.fps = c.fps;
        EXPECT_EQ(c.frames, span.frameCount()) << c.durationMs << " ms from " << c.startMs << " ms at " << c.fps << " fps";
        EXPECT_EQ(c.firstSample, span.firstSample(22050)) << "start " << c.startMs << " ms";
        EXPECT_EQ(c.samples, span.sampleCount(22050)) << c.durationMs << " ms from " << c.startMs << " ms";
    }
}

TEST(FrameSpanTest, NtscRatesTickAtAThousandAndOneSixtiethsOfAMillisecond)
{
    // 59.94 fps is 60000 / 1001: frame k at floor(k * 1001 / 60) ms, the sound by those ticks.
    FrameSpan span;
    span.startMs = 0;
    span.durationMs = 1001;
    span.fps = 60000;
    span.fpsDenominator = 1001;
    const Uint32 ticks[] = {0, 16, 33, 50, 66, 83, 100};
    for (long long k = 0; k < 7; ++k) {
        EXPECT_EQ(ticks[k], span.tick(k)) << "frame " << k << " at 59.94 fps";
    }
    EXPECT_EQ(1001u, span.tick(60)) << "60 frames take 1001 ms";
    EXPECT_EQ(60, span.frameCount());
    span.startMs = 1001;
    EXPECT_EQ(-60, span.firstFrame()) << "1001 ms lies on the 59.94 grid";
    EXPECT_EQ(1001u + 16u, span.tick(1));
}

// --- The command line -----------------------------------------------------------

ParsedOptions parse(std::vector<std::string> args) { return parseOptions(args); }

TEST(CaptureOptionsTest, ReadsEveryOptionInBothSpellings)
{
    const ParsedOptions parsed = parse({"--start", "201.408", "--duration=0.5", "--fps", "25", "--frames", "out",
                                        "--raw", "--wav=a.wav", "--sheet", "s.png", "--sheet-count", "7", "--panes", "per-frame"});
    ASSERT_EQ("", parsed.error);
    const CaptureOptions& o = parsed.options;
    EXPECT_EQ(201408u, o.span.startMs);
    EXPECT_EQ(500u, o.span.durationMs);
    EXPECT_EQ(25, o.span.fps);
    EXPECT_EQ("out", o.framesDir);
    EXPECT_TRUE(o.raw);
    EXPECT_EQ("a.wav", o.wavPath);
    EXPECT_EQ("s.png", o.sheetPath);
    EXPECT_EQ(7, o.sheetCount);
    EXPECT_EQ(PaneSpeed::PerFrame, o.paneSpeed);

    const ParsedOptions video = parse({"--duration", "1", "--video", "show.mp4", "--video-args",
                                       "-crf 20  -metadata 'title=Glass scroller'", "--size", "1080p",
                                       "--audio-rate", "44100", "--frames=--odd-name", "--overwrite"});
    ASSERT_EQ("", video.error);
    EXPECT_EQ("show.mp4", video.options.videoPath);
    EXPECT_EQ((std::vector<std::string>{"-crf", "20", "-metadata", "title=Glass scroller"}), video.options.videoArgs);
    EXPECT_EQ(1920, video.options.size.width);
    EXPECT_EQ(1080, video.options.size.height);
    EXPECT_EQ(1440, video.options.size.pictureWidth);
    EXPECT_EQ(44100, video.options.audioRate);
    // With "=" the value is plainly meant, whatever it looks like.
    EXPECT_EQ("--odd-name", video.options.framesDir);
    EXPECT_TRUE(video.options.overwrite);
    EXPECT_FALSE(o.help);
}

TEST(CaptureOptionsTest, DefaultsAndHelp)
{
    const ParsedOptions parsed = parse({"--duration", "2", "--wav", "a.wav"});
    ASSERT_EQ("", parsed.error);
    EXPECT_EQ(0u, parsed.options.span.startMs);
    EXPECT_EQ(2000u, parsed.options.span.durationMs);
    EXPECT_EQ(60, parsed.options.span.fps);
    EXPECT_EQ(12, parsed.options.sheetCount);
    EXPECT_EQ(PaneSpeed::Live, parsed.options.paneSpeed);
    // The mixer's own rate for a WAV alone; video sites' rate with a video.
    EXPECT_EQ(22050, parsed.options.audioRate);
    EXPECT_EQ(48000, parse({"--duration", "2", "--video", "a.mp4"}).options.audioRate);
    EXPECT_EQ(800, parsed.options.size.width);
    // --help wins over anything, even a mistake after it.
    EXPECT_TRUE(parse({"--help", "--bogus"}).options.help);
    EXPECT_EQ("", parse({"--help", "--bogus"}).error);
    EXPECT_NE(std::string::npos, usageText("glass_capture_en").find("--sheet-count N"));
}

TEST(CaptureOptionsTest, EachSizeIsItsFrameWithTheFourByThreePictureInside)
{
    struct Case {
        const char* name;
        OutputSize size;
    };
    const Case cases[] = {
        {"800x600", {800, 600, 800, 600}},
        {"1080p", {1920, 1080, 1440, 1080}},
        {"1440p", {2560, 1440, 1920, 1440}},
        {"2160p", {3840, 2160, 2880, 2160}},
    };
    for (const Case& c : cases) {
        const ParsedOptions parsed = parse({"--duration", "1", "--raw", "--size", c.name});
        ASSERT_EQ("", parsed.error) << c.name;
        const OutputSize& got = parsed.options.size;
        EXPECT_EQ(c.size.width, got.width) << c.name;
        EXPECT_EQ(c.size.height, got.height) << c.name;
        EXPECT_EQ(c.size.pictureWidth, got.pictureWidth) << c.name;
        EXPECT_EQ(c.size.pictureHeight, got.pictureHeight) << c.name;
    }
}

TEST(CaptureOptionsTest, RatesQualitiesAndFiltersForTheVideo)
{
    const ParsedOptions ntsc = parse({"--duration", "1", "--video", "a.mkv", "--fps", "59.94", "--quality", "master",
                                      "--video-filter", "fade=in:0:10", "--overwrite"});
    ASSERT_EQ("", ntsc.error);
    EXPECT_EQ(60000, ntsc.options.span.fps);
    EXPECT_EQ(1001, ntsc.options.span.fpsDenominator);
    EXPECT_TRUE(ntsc.options.master);
    EXPECT_EQ("fade=in:0:10", ntsc.options.videoFilter);
    EXPECT_TRUE(ntsc.options.overwrite);
    const ParsedOptions plain = parse({"--duration", "1", "--video", "a.mp4", "--fps", "30"});
    EXPECT_EQ(30, plain.options.span.fps);
    EXPECT_EQ(1, plain.options.span.fpsDenominator);
    EXPECT_FALSE(plain.options.master);
    EXPECT_EQ("", parse({"--duration", "1", "--wav", "a.wav", "--overwrite"}).error);
}

TEST(CaptureOptionsTest, EachMistakeHasItsOwnLine)
{
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{"--bogus"}, "unknown option: --bogus (see --help)"},
        {{"-x", "--duration", "1", "--raw"}, "unknown option: -x (see --help)"},
        {{"frames", "--duration", "1"}, "unexpected argument: frames (see --help)"},
        {{"--wav", "a.wav"}, "--duration is missing: say how many seconds to capture (see --help)"},
        {{"--duration"}, "--duration needs a value (see --help)"},
        {{"--duration", "-2", "--raw"}, "--duration: -2 is negative"},
        {{"--duration", "0", "--raw"}, "--duration: must be more than 0 seconds"},
        {{"--duration", "0.0004", "--raw"}, "--duration: 0.0004 is finer than a millisecond"},
        {{"--duration", "1e3", "--raw"}, "--duration: '1e3' is not a number of seconds"},
        {{"--duration", "", "--raw"}, "--duration: '' is not a number of seconds"},
        {{"--duration", "86400.001", "--raw"}, "--duration: 86400.001 is more than 86400 seconds (a day)"},
        {{"--duration", "99999999999999999999", "--raw"}, "--duration: 99999999999999999999 is more than 86400 seconds (a day)"},
        {{"--start", "-0.5", "--duration", "1", "--raw"}, "--start: -0.5 is negative"},
        {{"--start", "ten", "--duration", "1", "--raw"}, "--start: 'ten' is not a number of seconds"},
        {{"--duration", "1", "--fps", "0", "--raw"}, "--fps: expected a whole number from 1 to 1000, or 23.976, 29.97, 59.94 or 119.88, got '0'"},
        {{"--duration", "1", "--fps", "1001", "--raw"}, "--fps: expected a whole number from 1 to 1000, or 23.976, 29.97, 59.94 or 119.88, got '1001'"},
        {{"--duration", "1", "--fps", "29.98", "--raw"}, "--fps: expected a whole number from 1 to 1000, or 23.976, 29.97, 59.94 or 119.88, got '29.98'"},
        {{"--duration", "1", "--fps", "-60", "--raw"}, "--fps: expected a whole number from 1 to 1000, or 23.976, 29.97, 59.94 or 119.88, got '-60'"},
        {{"--duration", "1"}, "nothing to write: give --video FILE, --frames DIR, --raw, --wav FILE or --sheet FILE"},
        // A value that is the next option was most likely forgotten.
        {{"--duration", "1", "--frames", "--raw"}, "--frames needs a value, not the option --raw (see --help)"},
        {{"--wav", "--duration", "1"}, "--wav needs a value, not the option --duration (see --help)"},
        {{"--duration", "1", "--video", "--size", "1080p"}, "--video needs a value, not the option --size (see --help)"},
        {{"--duration", "1", "--raw", "--size", "720p"}, "--size: expected 800x600, 1080p, 1440p or 2160p, got '720p'"},
        {{"--duration", "1", "--wav", "a.wav", "--size", "1080p"}, "--size is only used with --video FILE, --frames DIR or --raw"},
        {{"--duration", "1", "--wav", "a.wav", "--audio-rate", "4000"}, "--audio-rate: expected a whole number from 8000 to 192000, got '4000'"},
        {{"--duration", "1", "--wav", "a.wav", "--audio-rate", "192001"}, "--audio-rate: expected a whole number from 8000 to 192000, got '192001'"},
        {{"--duration", "1", "--wav", "a.wav", "--audio-rate", "44.1"}, "--audio-rate: expected a whole number from 8000 to 192000, got '44.1'"},
        {{"--duration", "1", "--raw", "--video-args", "-crf 20"}, "--video-args, --video-filter and --quality are only used with --video FILE"},
        {{"--duration", "1", "--raw", "--video-filter", "hflip"}, "--video-args, --video-filter and --quality are only used with --video FILE"},
        {{"--duration", "1", "--video", "a.mp4", "--quality", "best"}, "--quality: expected upload or master, got 'best'"},
        // A filter chain of the user's own would drop the colour conversion the tags describe.
        {{"--duration", "1", "--video", "a.mp4", "--video-args", "-crf 20 -vf fade=in:0:10"}, "--video-args: -vf would replace the colour conversion that the video's tags describe; give the filters with --video-filter FILTERS"},
        {{"--duration", "1", "--video", "a.mp4", "--video-args", "-filter:v hflip"}, "--video-args: -filter:v would replace the colour conversion that the video's tags describe; give the filters with --video-filter FILTERS"},
        {{"--duration", "1", "--video", "a.mp4", "--video-args", "-filter_complex [0:v]hflip"}, "--video-args: -filter_complex would replace the colour conversion that the video's tags describe; give the filters with --video-filter FILTERS"},
        {{"--duration", "1", "--video", "a.mp4", "--video-args", "-metadata 'title=A"}, "--video-args: a ' is not closed"},
        {{"--duration", "1", "--raw", "--overwrite"}, "--overwrite is only used with --video FILE, --frames DIR, --wav FILE or --sheet FILE"},
        {{"--duration", "1", "--frames", ""}, "--frames needs a file or folder name"},
        {{"--duration", "1", "--raw=yes"}, "--raw takes no value"},
        {{"--duration", "1", "--raw", "--panes", "fast"}, "--panes: expected live or per-frame, got 'fast'"},
        {{"--duration", "1", "--raw", "--sheet-count", "4"}, "--sheet-count is only used with --sheet FILE"},
        {{"--duration", "1", "--sheet", "s.png", "--sheet-count", "0"}, "--sheet-count: expected a whole number from 1 to 256, got '0'"},
        {{"--duration", "0.05", "--sheet", "s.png", "--sheet-count", "4"}, "--sheet-count: 4 pictures asked of a span of only 3 frames"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& arg : c.args) {
            line += " '" + arg + "'";
        }
        EXPECT_EQ(c.error, parse(c.args).error) << "arguments:" << line;
    }
}

// --- Output files --------------------------------------------------------------------

// ffmpeg reads an option by its name before any ':' (a stream specifier),
// after a '/' that loads the value from a file: every spelling of a filter
// or of an early end is refused by that name, and options that only share
// the beginning pass.
TEST(CaptureOptionsTest, EverySpellingOfAFilterOrAnEarlyEndIsRefusedByItsName)
{
    const std::string filters = " would replace the colour conversion that the video's tags describe; give the filters with --video-filter FILTERS";
    const std::string cuts = " would cut the video short; the span is set with --start and --duration";
    struct Case {
        std::string args;
        std::string refused; // the word named, or empty when the arguments pass
        const std::string* why;
    };
    const Case cases[] = {
        {"-vf hflip", "-vf", &filters},
        {"-vf:0 hflip", "-vf:0", &filters},
        {"-vf:v:0 hflip", "-vf:v:0", &filters},
        {"-filter null", "-filter", &filters},
        {"-filter:0 null", "-filter:0", &filters},
        {"-filter:v hflip", "-filter:v", &filters},
        {"-filter:a volume=2", "-filter:a", &filters},
        {"-filter_script f.txt", "-filter_script", &filters},
        {"-filter_script:v f.txt", "-filter_script:v", &filters},
        {"-filter_complex [0:v]hflip", "-filter_complex", &filters},
        {"-filter_complex_script f.txt", "-filter_complex_script", &filters},
        {"-lavfi hflip", "-lavfi", &filters},
        {"-/filter f.txt", "-/filter", &filters},
        {"-/vf:0 f.txt", "-/vf:0", &filters},
        {"-/filter_complex f.txt", "-/filter_complex", &filters},
        {"-crf 20 -t 0.5", "-t", &cuts},
        {"-t:v 1", "-t:v", &cuts},
        {"-to 3", "-to", &cuts},
        {"-ss 1", "-ss", &cuts},
        {"-frames 10", "-frames", &cuts},
        {"-frames:v 10", "-frames:v", &cuts},
        {"-frames:a:0 10", "-frames:a:0", &cuts},
        {"-vframes 10", "-vframes", &cuts},
        {"-aframes 10", "-aframes", &cuts},
        {"-fs 1000000", "-fs", &cuts},
        {"-shortest", "-shortest", &cuts},
        {"-timelimit 5", "-timelimit", &cuts},
        // Names that only begin like those, values, and other options pass.
        {"-af volume=0.5 -filter_complex_threads 2 -filter_threads 2", "", nullptr},
        {"-crf 20 -tag:v avc1 -metadata title=-t -threads 2 -tune film", "", nullptr},
        {"-metadata comment=-vf -c:a aac -b:a 192k", "", nullptr},
    };
    for (const Case& c : cases) {
        const std::string wanted = c.refused.empty() ? "" : "--video-args: " + c.refused + *c.why;
        EXPECT_EQ(wanted, parse({"--duration", "1", "--video", "a.mp4", "--video-args", c.args}).error) << "--video-args '" << c.args << "'";
    }
}

TEST(OutputFilesTest, OnlyNumberedFramesCountAsFrames)
{
    // --overwrite removes these and nothing else from a frames folder.
    struct Case {
        const char* name;
        bool frame;
    };
    const Case cases[] = {
        {"000000.png", true},
        {"000123.png", true},
        {"1234567.png", true}, // past a million frames
        {"2024-cover.png", false},
        {"12345.png", false},
        {"000001.png.part", false},
        {"00000a.png", false},
        {"000001.PNG", false},
        {"000001.jpg", false},
        {"0000001png", false},
        {".000001.png", false},
        {"notes.txt", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.frame, isNumberedFrame(c.name)) << c.name;
    }
}

// --- The video's settings ----------------------------------------------------------

TEST(VideoOutputTest, LevelsAndReferencesThatHardwareDecodersPlay)
{
    struct Case {
        int width, height;
        double fps;
        int level, references;
    };
    const Case cases[] = {
        {800, 600, 60, 42, 4},
        {1920, 1080, 60, 42, 4}, // 8160 macroblocks: level 4.2 holds four such frames
        {1920, 1080, 59.94, 42, 4},
        {2560, 1440, 60, 51, 4},
        {3840, 2160, 60, 52, 4}, // 32400 macroblocks: 5.2 holds five
        {3840, 2160, 120, 60, 4},
    };
    for (const Case& c : cases) {
        const int level = h264Level(c.width, c.height, c.fps);
        EXPECT_EQ(c.level, level) << c.width << "x" << c.height << " at " << c.fps;
        EXPECT_EQ(c.references, h264References(level, c.width, c.height, 4)) << c.width << "x" << c.height;
    }
    EXPECT_EQ(3, h264References(42, 1920, 1080 * 4 / 3, 16)) << "a level's buffer bounds the references";
}

// x264 takes one and a half threads a core, each holding frames of its own;
// the bound keeps 2160p inside its memory on a machine of many cores, and
// never raises the count on a small one.
TEST(VideoOutputTest, EncoderThreadsAreOneAndAHalfACoreUpToTheBound)
{
    const struct {
        unsigned cores;
        unsigned threads;
    } cases[] = {{0, 1}, {1, 1}, {2, 3}, {3, 4}, {4, 4}, {16, 4}, {128, 4}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.threads, encoderThreads(c.cores)) << "on " << c.cores << " cores";
    }
}

TEST(VideoOutputTest, TheCommandLineAsksForWhatUploadsWant)
{
    VideoSettings settings;
    settings.path = "show.mp4";
    settings.width = 1920;
    settings.height = 1080;
    settings.fpsNumerator = 60000;
    settings.fpsDenominator = 1001;
    settings.filter = "fade=in:0:10";
    settings.extraArgs = {"-crf", "20"};
    const std::vector<std::string> args = VideoOutput::commandLine(settings, 3, 4);
    const auto after = [&](const std::string& option) {
        std::string value = "(missing)";
        for (std::size_t i = 0; i + 1 < args.size(); ++i) {
            value = args[i] == option ? args[i + 1] : value;
        }
        return value;
    };
    EXPECT_EQ("60000/1001", after("-framerate"));
    EXPECT_EQ("30", after("-g")) << "a GOP of half the frame rate";
    EXPECT_EQ("2", after("-bf"));
    EXPECT_EQ("4.2", after("-level:v"));
    EXPECT_EQ("+cgop", after("-flags"));
    EXPECT_EQ("384k", after("-b:a"));
    EXPECT_EQ("fade=in:0:10,scale=out_color_matrix=bt709:out_range=tv:flags=accurate_rnd+full_chroma_int", after("-vf"))
        << "the user's filters run before the colour conversion, which stays";
    EXPECT_EQ("bt709", after("-colorspace"));
    EXPECT_EQ("20", after("-crf")) << "the user's options come last, so they win";
    EXPECT_EQ("file:show.mp4", args.back()) << "the output is a file of that very name, never an option or a protocol";

    settings.quality = VideoQuality::Master;
    const std::vector<std::string> master = VideoOutput::commandLine(settings, 3, 4);
    std::string line;
    for (const std::string& arg : master) {
        line += " " + arg;
    }
    EXPECT_NE(std::string::npos, line.find(" -qp 0 -pix_fmt yuv444p")) << line;
}

// x264's settings (the level above all, a version number to ffv1) go to
// x264 alone: the encoder --video-args choose, in any spelling, decides.
TEST(VideoOutputTest, UploadSettingsGoOnlyToX264)
{
    const struct {
        std::vector<std::string> args;
        const char* encoder;
    } cases[] = {
        {{}, ""},
        {{"-c:v", "ffv1"}, "ffv1"},
        {{"-codec:v:0", "libx265", "-tag:v", "hvc1"}, "libx265"},
        {{"-vcodec", "rawvideo"}, "rawvideo"},
        {{"-c", "ffv1", "-c:a", "flac"}, "ffv1"},
        {{"-c:a", "flac"}, ""},
        {{"-c:v", "ffv1", "-c:v", "libx264"}, "libx264"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.encoder, chosenVideoEncoder(c.args)) << "the first of " << c.args.size() << " words: " << (c.args.empty() ? "" : c.args[0]);
    }
    VideoSettings settings;
    settings.extraArgs = {"-c:v", "ffv1"};
    for (const VideoQuality quality : {VideoQuality::Upload, VideoQuality::Master}) {
        settings.quality = quality;
        std::string line;
        for (const std::string& arg : VideoOutput::commandLine(settings, 3, 4)) {
            line += " " + arg;
        }
        for (const char* x264Only : {" -level", " -refs", " -bf ", " -g ", " -preset", " -crf", " -qp", " -tune", " -threads"}) {
            EXPECT_EQ(std::string::npos, line.find(x264Only)) << x264Only << " reaches ffv1:" << line;
        }
        EXPECT_NE(std::string::npos, line.find(quality == VideoQuality::Master ? " -pix_fmt yuv444p" : " -pix_fmt yuv420p")) << line;
    }
}

// The reason told is the first error that says why; never a statistics
// line, nor an encoder's own report of its settings.
TEST(VideoOutputTest, TheReasonIsTheFirstErrorThatSaysWhy)
{
    const struct {
        const char* said;
        const char* reason;
    } cases[] = {
        {"[info] frame=  10 fps=0.0\n[mp4 @ 0x1] [error] Could not find tag\n[error] Conversion failed!\n", "Could not find tag"},
        {"[error] Conversion failed!\n", "Conversion failed!"},
        {"x265 [info]: tools: rect amp rd=3\nx265 [info]: frame I: 1\n", ""},
        {"cannot run ffmpeg\n", "cannot run ffmpeg"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.reason, ffmpegReason(c.said)) << c.said;
    }
}

// --- Pictures -------------------------------------------------------------------

TEST(PngOutputTest, WidensSixteenBitChannelsToFullRange)
{
    // 5-6-5 layout: red in the top 5 bits, blue in the bottom 5; asymmetric
    // values catch a red/blue swap and an off-by-one in the widening.
    SDL_Surface* surface = SDL_CreateRGBSurface(SDL_SWSURFACE, 3, 2, 16, 0xF800, 0x07E0, 0x001F, 0);
    ASSERT_NE(nullptr, surface);
    const Uint16 pixels[6] = {0xFFFF, 0xF800, 0x0020, 0x0001, 0x0000, 0x8410};
    for (int i = 0; i < 6; ++i) {
        static_cast<Uint16*>(surface->pixels)[(i / 3) * surface->pitch / 2 + i % 3] = pixels[i];
    }
    RgbImage image;
    surfaceToRgb(surface, image);
    SDL_FreeSurface(surface);
    const std::vector<Uint8> expected = {
        255, 255, 255, /**/ 255, 0, 0, /**/ 0, 4, 0,
        0, 0, 8, /**/ 0, 0, 0, /**/ 132, 130, 132};
    ASSERT_EQ(3, image.width);
    ASSERT_EQ(2, image.height);
    EXPECT_EQ(expected, image.pixels);
}

TEST(PngOutputTest, TheTableGivesTheRulesBytesForEverySixteenBitPixel)
{
    // Both 16-bit layouts SDL gives: 5-6-5 and 5-5-5 (top bit unused).
    const Uint32 layouts[][3] = {{0xF800, 0x07E0, 0x001F}, {0x7C00, 0x03E0, 0x001F}};
    for (const auto& masks : layouts) {
        SDL_Surface* surface = SDL_CreateRGBSurface(SDL_SWSURFACE, 256, 256, 16, masks[0], masks[1], masks[2], 0);
        ASSERT_NE(nullptr, surface);
        for (int i = 0; i < 65536; ++i) {
            reinterpret_cast<Uint16*>(static_cast<Uint8*>(surface->pixels) + (i / 256) * surface->pitch)[i % 256] = static_cast<Uint16>(i);
        }
        RgbImage byTable;
        RgbImage byRule;
        surfaceToRgb(surface, byTable);
        surfaceToRgbByRule(surface, byRule);
        SDL_FreeSurface(surface);
        EXPECT_TRUE(byTable.pixels == byRule.pixels) << "red mask " << std::hex << masks[0];
    }
}

TEST(PngOutputTest, AWrittenFileReadsBackAsTheSamePixels)
{
    RgbImage image;
    image.width = 5;
    image.height = 3;
    for (int i = 0; i < 15; ++i) {
        image.pixels.insert(image.pixels.end(), {static_cast<Uint8>(i * 17), static_cast<Uint8>(200 - i), static_cast<Uint8>(i % 2 * 255)});
    }
    char path[] = "/tmp/capture_test_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    std::string error;
    ASSERT_TRUE(writePng(path, image, error)) << error;
    SDL_Surface* read = IMG_Load(path);
    std::remove(path);
    ASSERT_NE(nullptr, read) << IMG_GetError();
    RgbImage back;
    surfaceToRgb(read, back);
    SDL_FreeSurface(read);
    EXPECT_EQ(5, back.width);
    EXPECT_EQ(3, back.height);
    EXPECT_EQ(image.pixels, back.pixels);

    EXPECT_FALSE(writePng("/nonexistent-folder/x.png", image, error));
    EXPECT_EQ("cannot write /nonexistent-folder/x.png: No such file or directory", error);
}

TEST(FrameScalerTest, EverySourcePixelGetsTheSameWidthBetweenBlackBars)
{
    struct Case {
        const char* name;
        OutputSize size;
    };
    const Case cases[] = {
        {"1080p", {1920, 1080, 1440, 1080}},
        {"1440p", {2560, 1440, 1920, 1440}},
        {"2160p", {3840, 2160, 2880, 2160}},
    };
    for (const Case& c : cases) {
        const FrameScaler scaler(800, 600, c.size);
        ASSERT_TRUE(scaler.needed());
        // One white column at a time, over black: in each output row it must
        // add up to the same width (the scale) wherever it stands, which a
        // nearest-neighbour scale by 1.8 gets wrong (one or two pixels).
        const double scale = c.size.pictureHeight / 600.0;
        const int left = (c.size.width - c.size.pictureWidth) / 2;
        for (int column : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 399, 798, 799}) {
            RgbImage source;
            source.width = 800;
            source.height = 600;
            source.pixels.assign(800 * 600 * 3, 0);
            for (int y = 0; y < 600; ++y) {
                source.pixels[(y * 800 + column) * 3 + 1] = 255;
            }
            RgbImage out;
            scaler.scale(source, out);
            ASSERT_EQ(c.size.width, out.width);
            ASSERT_EQ(c.size.height, out.height);
            const int row = c.size.height / 2;
            int sum = 0;
            int lit = 0;
            int first = -1;
            for (int x = 0; x < out.width; ++x) {
                const int green = out.pixels[(row * out.width + x) * 3 + 1];
                sum += green;
                lit += green > 0 ? 1 : 0;
                first = first < 0 && green > 0 ? x : first;
            }
            EXPECT_NEAR(255 * scale, sum, 2) << c.name << ", column " << column;
            EXPECT_LE(lit, static_cast<int>(scale) + 2) << c.name << ", column " << column;
            EXPECT_EQ(left + static_cast<int>(column * scale), first) << c.name << ", column " << column;
        }
        // A flat colour stays exactly that colour; the bars are black.
        RgbImage flat;
        flat.width = 800;
        flat.height = 600;
        flat.pixels.assign(800 * 600 * 3, 200);
        RgbImage out;
        scaler.scale(flat, out);
        const Uint8* bar = out.pixels.data() + ((c.size.height - 1) * out.width + left - 1) * 3;
        const Uint8* inside = out.pixels.data() + ((c.size.height - 1) * out.width + left) * 3;
        EXPECT_EQ(0, bar[0] + bar[1] + bar[2]) << c.name;
        EXPECT_EQ(200, inside[0]) << c.name;
        const Uint8* end = out.pixels.data() + (out.width + left + c.size.pictureWidth - 1) * 3;
        EXPECT_EQ(200, end[2]) << c.name;
        EXPECT_EQ(0, end[3]) << c.name;
    }
    EXPECT_FALSE(FrameScaler(800, 600, OutputSize{}).needed());
}

TEST(FrameScalerTest, TheFastWayGivesTheRulesBytes)
{
    // Noise, so every blend of four different values is met at every size.
    RgbImage source;
    source.width = 800;
    source.height = 600;
    Uint32 state = 12345;
    for (int i = 0; i < 800 * 600 * 3; ++i) {
        state = state * 1664525u + 1013904223u;
        source.pixels.push_back(static_cast<Uint8>(state >> 24));
    }
    const OutputSize sizes[] = {{1920, 1080, 1440, 1080}, {2560, 1440, 1920, 1440}, {3840, 2160, 2880, 2160}};
    for (const OutputSize& size : sizes) {
        const FrameScaler scaler(800, 600, size);
        RgbImage fast;
        RgbImage byRule;
        scaler.scale(source, fast);
        scaler.scaleByRule(source, byRule);
        ASSERT_EQ(byRule.pixels.size(), fast.pixels.size()) << size.width << "x" << size.height;
        std::size_t differ = 0;
        while (differ < fast.pixels.size() && fast.pixels[differ] == byRule.pixels[differ]) {
            ++differ;
        }
        EXPECT_EQ(fast.pixels.size(), differ) << size.width << "x" << size.height << ": byte " << differ << " differs";
    }
}

TEST(FrameScalerTest, BlendedEdgesRoundToNearest)
{
    // One white column (source x = 1) over black. Output column `at` (after
    // the left bar) covers `share` of it; the value is 255 * share rounded to
    // nearest, so truncation shows as one level darker (50 for 51).
    struct Case {
        const char* name;
        OutputSize size;
        int at;
        int value; // 255 * share, rounded
    };
    const Case cases[] = {
        {"1080p", {1920, 1080, 1440, 1080}, 1, 51},  // [5/9, 10/9): a fifth of it is column 1
        {"1080p", {1920, 1080, 1440, 1080}, 2, 255}, // [10/9, 15/9): all of it
        {"1080p", {1920, 1080, 1440, 1080}, 3, 153}, // [15/9, 20/9): three fifths
        {"1440p", {2560, 1440, 1920, 1440}, 2, 153}, // [10/12, 15/12): three fifths
        {"2160p", {3840, 2160, 2880, 2160}, 3, 102}, // [15/18, 20/18): two fifths (101.998)
    };
    RgbImage source;
    source.width = 800;
    source.height = 600;
    source.pixels.assign(800 * 600 * 3, 0);
    for (int y = 0; y < 600; ++y) {
        for (int c = 0; c < 3; ++c) {
            source.pixels[(y * 800 + 1) * 3 + c] = 255;
        }
    }
    for (const Case& c : cases) {
        const FrameScaler scaler(800, 600, c.size);
        RgbImage out;
        scaler.scale(source, out);
        const int left = (c.size.width - c.size.pictureWidth) / 2;
        for (int row : {0, c.size.height / 2}) {
            const Uint8* pixel = out.pixels.data() + (static_cast<std::size_t>(row) * out.width + left + c.at) * 3;
            EXPECT_EQ(c.value, pixel[0]) << c.name << ", output column " << c.at << ", row " << row;
            EXPECT_EQ(c.value, pixel[2]) << c.name << ", output column " << c.at << ", row " << row;
        }
    }
}

// --- Sound files ---------------------------------------------------------------------

TEST(WavHeaderTest, PlainUpTo4GiBThenRf64WithSizesThatMatchTheFile)
{
    const auto le = [](const std::vector<Uint8>& bytes, std::size_t at, int count) {
        unsigned long long value = 0;
        for (int i = count - 1; i >= 0; --i) {
            value = value << 8 | bytes.at(at + i);
        }
        return value;
    };
    // The largest data a 32-bit RIFF size can hold: 4 GiB - 1 - 36, in whole sample frames.
    const long long largestPlain = (0xFFFFFFFFLL - 36) / 4 * 4;
    EXPECT_FALSE(needsRf64(8820));
    EXPECT_FALSE(needsRf64(largestPlain));
    EXPECT_TRUE(needsRf64(largestPlain + 4));
    // --duration 86400 at 22050 Hz: 7.6 GB.
    EXPECT_TRUE(needsRf64(86400LL * 22050 * 4));

    const std::vector<Uint8> plain = wavHeader(8820, 22050, false);
    ASSERT_EQ(44u, plain.size());
    EXPECT_EQ("RIFF", std::string(plain.begin(), plain.begin() + 4));
    EXPECT_EQ(44u + 8820 - 8, le(plain, 4, 4)) << "the RIFF size is the file size - 8";
    EXPECT_EQ(22050u, le(plain, 24, 4));
    EXPECT_EQ(22050u * 4, le(plain, 28, 4));
    EXPECT_EQ(8820u, le(plain, 40, 4));
    EXPECT_EQ(0xFFFFFFFFu, le(wavHeader(largestPlain, 22050, false), 4, 4) + 3) << "the largest plain file";

    const long long day = 86400LL * 48000 * 4;
    const std::vector<Uint8> large = wavHeader(day, 48000, true);
    ASSERT_EQ(80u, large.size());
    EXPECT_EQ("RF64", std::string(large.begin(), large.begin() + 4));
    EXPECT_EQ(0xFFFFFFFFu, le(large, 4, 4));
    EXPECT_EQ("WAVEds64", std::string(large.begin() + 8, large.begin() + 16));
    EXPECT_EQ(28u, le(large, 16, 4));
    EXPECT_EQ(static_cast<unsigned long long>(80 + day - 8), le(large, 20, 8)) << "the RIFF size is the file size - 8";
    EXPECT_EQ(static_cast<unsigned long long>(day), le(large, 28, 8));
    EXPECT_EQ(static_cast<unsigned long long>(day / 4), le(large, 36, 8));
    EXPECT_EQ("fmt ", std::string(large.begin() + 48, large.begin() + 52));
    EXPECT_EQ(48000u, le(large, 60, 4));
    EXPECT_EQ("data", std::string(large.begin() + 72, large.begin() + 76));
    EXPECT_EQ(0xFFFFFFFFu, le(large, 76, 4));
}

TEST(ContactSheetTest, SpacesFramesEvenlyAndLabelsThemWithTheirTime)
{
    const long long cells[] = {ContactSheet::frameForCell(0, 4, 10), ContactSheet::frameForCell(1, 4, 10),
                               ContactSheet::frameForCell(2, 4, 10), ContactSheet::frameForCell(3, 4, 10)};
    EXPECT_EQ(0, cells[0]);
    EXPECT_EQ(2, cells[1]);
    EXPECT_EQ(5, cells[2]);
    EXPECT_EQ(7, cells[3]);
    EXPECT_EQ(23592, ContactSheet::frameForCell(1, 1, 23593) - 1);
    EXPECT_EQ("0:00.000", ContactSheet::label(0));
    EXPECT_EQ("6:33.216", ContactSheet::label(393216));
    EXPECT_EQ("3:21.408", ContactSheet::label(201408));

    // Five cells: three columns, two rows; a 8 x 4 frame shrinks to 2 x 1.
    ContactSheet sheet(5, 8, 4);
    EXPECT_EQ(3 * 2 + 4 * 4, sheet.image().width);
    RgbImage frame;
    frame.width = 8;
    frame.height = 4;
    frame.pixels.assign(8 * 4 * 3, 0);
    // The left 4 x 4 square averages to 100 in red only.
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            frame.pixels[(y * 8 + x) * 3] = (x + y) % 2 == 0 ? 200 : 0;
        }
    }
    sheet.place(4, frame, "", nullptr);
    // Cell 4 is the second of the second row.
    const int left = 4 + 1 * (2 + 4);
    const int top = 4 + 1 * (1 + 22 + 4);
    const Uint8* pixel = sheet.image().pixels.data() + (top * sheet.image().width + left) * 3;
    EXPECT_EQ(100, pixel[0]);
    EXPECT_EQ(0, pixel[1]);
    EXPECT_EQ(0, pixel[3]);
}

// --- Frames of the show ------------------------------------------------------------

class SpanPlayerTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        seams::reset();
        ASSERT_TRUE(initMedia("capture test", 800, 600, 16, 0, 0));
    }
    static void TearDownTestSuite() { shutdownMedia(); }
    void SetUp() override { seams::reset(); }
    void TearDown() override { seams::reset(); }

    // The frames of a span as the capture plays them, as RGB.
    static std::vector<RgbImage> capture(const FrameSpan& span, const WantsFrame& wants,
                                         PaneSpeed speed = PaneSpeed::Live)
    {
        ScrollScene scene;
        std::vector<RgbImage> frames;
        playSpan(
            scene, getScreen(), span, seams::setTicks, wants,
            [&](long long, SDL_Surface* screen) {
                frames.emplace_back();
                surfaceToRgb(screen, frames.back());
                return true;
            },
            speed);
        return frames;
    }

    // The program's own loop drawing a frame at each of `ticks`, in order, from
    // a fresh scene; the frames at the ticks `kept` says, as RGB.
    static std::vector<RgbImage> programFrames(const std::vector<Uint32>& ticks, const std::function<bool(Uint32)>& kept)
    {
        ScrollScene scene;
        SDL_Surface* screen = getScreen();
        std::vector<RgbImage> frames;
        for (Uint32 tick : ticks) {
            seams::setTicks(tick);
            SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0));
            scene.drawFrame(screen);
            if (kept(tick)) {
                frames.emplace_back();
                surfaceToRgb(screen, frames.back());
            }
        }
        return frames;
    }

    // How many pixels of a frame have the texts' colour (the 16-bit screen keeps it as 255, 251, 255).
    static int textPixels(const RgbImage& frame)
    {
        int count = 0;
        for (std::size_t i = 0; i < frame.pixels.size(); i += 3) {
            if (frame.pixels[i] == 255 && frame.pixels[i + 1] == 251 && frame.pixels[i + 2] == 255) {
                ++count;
            }
        }
        return count;
    }
};

TEST_F(SpanPlayerTest, PerFrameCapturesAreTheFramesOfAProgramDrawingAtExactlyThatRate)
{
    // 1.5 s at 60 fps: 90 frames run before the span, enough for the first
    // pane to slide onto the screen, and frames 0 and 2 of the span kept.
    FrameSpan span;
    span.startMs = 1500;
    span.durationMs = 50;
    span.fps = 60;
    const std::vector<RgbImage> captured = capture(
        span, [](long long k) { return k != 1; }, PaneSpeed::PerFrame);
    ASSERT_EQ(2u, captured.size());

    // The program's own loop, drawing every frame of a steady 60 fps from tick 0.
    std::vector<Uint32> ticks;
    for (long long j = 0; j <= 92; ++j) {
        ticks.push_back(static_cast<Uint32>(j * 1000 / 60));
    }
    const std::vector<RgbImage> drawn = programFrames(ticks, [](Uint32 tick) { return tick == 1500 || tick == 1533; });
    ASSERT_EQ(2u, drawn.size());
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(drawn[i].pixels == captured[i].pixels) << "frame " << i * 2 << " differs from the program's";
    }
    // Not a blank picture: the first pane has come in on the left, over black
    // (the pictures are glass tinted at alpha 175, never black).
    // After 90 moves it stands at x = -80, y = 240.
    const Uint8* left = captured[0].pixels.data() + (300 * 800 + 20) * 3;
    EXPECT_NE(0, left[0] + left[1] + left[2]) << "no pane at (20, 300)";
}

TEST_F(SpanPlayerTest, LiveCapturesAreTheFramesOfAProgramRunningFlatOut)
{
    // The program drawing a frame every millisecond; the capture at 25 fps
    // from 1.3 s (a start off the 25 fps grid) keeps the frames at 1.3 s and
    // 1.38 s, and they must be those.
    FrameSpan span;
    span.startMs = 1300;
    span.durationMs = 100;
    span.fps = 25;
    const std::vector<RgbImage> captured = capture(span, [](long long k) { return k == 0 || k == 2; });
    ASSERT_EQ(2u, captured.size());
    std::vector<Uint32> ticks;
    for (Uint32 tick = 0; tick <= 1380; ++tick) {
        ticks.push_back(tick);
    }
    const std::vector<RgbImage> drawn = programFrames(ticks, [](Uint32 tick) { return tick == 1300 || tick == 1380; });
    ASSERT_EQ(2u, drawn.size());
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(drawn[i].pixels == captured[i].pixels) << "frame " << i * 2 << " differs from the program's";
    }
}

TEST_F(SpanPlayerTest, LiveFramesOnThePanesOwnStepsAreTheProgramsToo)
{
    // A program running flat out steps the panes at ticks 11, 22, 33, ...
    // (at most once every 11 ms): a frame drawn at such a tick shows the
    // step made in its own pass, not one made before it. At 1000 fps from
    // 1320 (11 x 120) to 1331 (11 x 121) every frame is captured, those two
    // and the ten between them.
    FrameSpan span;
    span.startMs = 1320;
    span.durationMs = 12;
    span.fps = 1000;
    const std::vector<RgbImage> captured = capture(span, [](long long) { return true; });
    ASSERT_EQ(12u, captured.size());
    std::vector<Uint32> ticks;
    for (Uint32 tick = 0; tick <= 1331; ++tick) {
        ticks.push_back(tick);
    }
    const std::vector<RgbImage> drawn = programFrames(ticks, [](Uint32 tick) { return tick >= 1320; });
    ASSERT_EQ(12u, drawn.size());
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_TRUE(drawn[i].pixels == captured[i].pixels) << "the frame at tick " << 1320 + i << " differs from the program's";
    }
}

TEST_F(SpanPlayerTest, PanesTravelAtTheSpeedEachModePromises)
{
    // The third pane starts at x = -630 and heads right; from 1 s to 6 s it
    // does not reach the right edge (680) at any of these speeds, so its
    // travel in x is the number of steps it took.
    struct Case {
        PaneSpeed speed;
        int fps;
        int stepsIn5s;
    };
    const Case cases[] = {
        {PaneSpeed::Live, 60, 454}, // 5000 / 11 = 454.5: about 91 px/s
        {PaneSpeed::Live, 25, 454},
        {PaneSpeed::Live, 100, 454},
        {PaneSpeed::Live, 1000, 454},
        {PaneSpeed::PerFrame, 60, 300},   // a step every frame
        {PaneSpeed::PerFrame, 100, 250},  // 10 ms apart is too soon: every other frame
        {PaneSpeed::PerFrame, 90, 450},   // 11 or 12 ms apart: every frame
        {PaneSpeed::PerFrame, 1000, 454}, // every millisecond is as live
    };
    for (const Case& c : cases) {
        int x[2];
        for (int i = 0; i < 2; ++i) {
            ScrollScene scene;
            FrameSpan span;
            span.startMs = i == 0 ? 1000 : 6000;
            span.durationMs = 1;
            span.fps = c.fps;
            playSpan(
                scene, getScreen(), span, seams::setTicks, [](long long) { return false; },
                [](long long, SDL_Surface*) { return true; }, c.speed);
            x[i] = scene.pane(2).getPosition().x;
        }
        const int steps = x[1] - x[0];
        EXPECT_NEAR(c.stepsIn5s, steps, 1) << (c.speed == PaneSpeed::Live ? "live" : "per-frame") << " at " << c.fps << " fps";
    }
}

TEST_F(SpanPlayerTest, TheScrollWrapsWhereTheSixteenBitPositionsSay)
{
    // Both editions: at 201408 ms the first text's x is -32768 and at 201414 ms
    // +32767, off screen either way; the second text is then wholly left of
    // the screen (English: x -19268 and -19269, 13169 px wide; Turkish: -17768
    // and -17769, 10740 px wide). No text is on screen at either tick. At
    // 393216 + 4800 ms the first text is back at x = 0, its letters in view.
    const Sint32 offset = kEdition.secondMessageOffset;
    for (Uint32 ticks : {201408u, 201414u}) {
        const Sint16 first = static_cast<Sint16>(800 - ticks / 6);
        const Sint16 second = static_cast<Sint16>(800 - ticks / 6 + static_cast<Uint32>(offset));
        EXPECT_EQ(ticks == 201408u ? -32768 : 32767, first);
        EXPECT_LT(second + 10740, 0) << "the second text reaches the screen at " << ticks << " ms";
    }
    FrameSpan span;
    span.startMs = 201408;
    span.durationMs = 8; // ticks 201408, 201410, 201412, 201414
    span.fps = 500;
    const std::vector<RgbImage> wrap = capture(span, [](long long k) { return k == 0 || k == 3; });
    ASSERT_EQ(2u, wrap.size());
    EXPECT_EQ(0, textPixels(wrap[0])) << "text on screen at 201408 ms";
    EXPECT_EQ(0, textPixels(wrap[1])) << "text on screen at 201414 ms";

    span.startMs = 393216 + 4800;
    span.durationMs = 1;
    span.fps = 1;
    const std::vector<RgbImage> again = capture(span, [](long long) { return true; });
    ASSERT_EQ(1u, again.size());
    EXPECT_GT(textPixels(again[0]), 1000) << "the first text is not back at " << span.startMs << " ms";
}

} // namespace
