/*
 * Turns the capture program's arguments into CaptureOptions, or into the one line that refuses
 * them. Each value goes through a small reader that returns an empty string on success and a
 * complete message otherwise, so parseOptions stops at the first failure. parseOptions walks the
 * words once, splitting "--name=value" or taking the next word as the value. It then fills in the
 * sound rate if none was given and checks the options against one another, since those checks need
 * every option to have been read. usageText is the help text that --help prints and that the error
 * lines point to.
 */
#include "capture_options.h"

#include <cctype>

namespace {

// Longer than this is a mistake rather than a wish: a day of the show is
// 220 loops of its scroll, and every frame tick still fits in 32 bits.
constexpr long long kMaxSeconds = 86400;
constexpr int kMaxFps = 1000;
constexpr int kMaxSheetCount = 256;
constexpr int kMsPerSecond = 1000;
constexpr int kMinAudioRate = 8000;
constexpr int kMaxAudioRate = 192000;
// The width of the "800x600" size; parseOptions compares the chosen width with it to tell whether
// --size asked for anything larger.
constexpr int kNativeWidth = 800;

// One name that --size accepts and the output size it selects.
struct NamedSize {
    const char* name;
    OutputSize size;
};
// 4:3 inside each, centred: the picture 1440 x 1080, 1920 x 1440, 2880 x 2160.
constexpr NamedSize kSizes[] = {
    {"800x600", {800, 600, 800, 600}},
    {"1080p", {1920, 1080, 1440, 1080}},
    {"1440p", {2560, 1440, 1920, 1440}},
    {"2160p", {3840, 2160, 2880, 2160}},
};

// Only an exact name matches ("1080P" is refused), and on a refusal size is left as it was.
std::string readSize(const std::string& text, OutputSize& size)
{
    for (const NamedSize& named : kSizes) {
        if (text == named.name) {
            size = named.size;
            return "";
        }
    }
    return "--size: expected 800x600, 1080p, 1440p or 2160p, got '" + text + "'";
}

// Splits on blanks; single or double quotes keep blanks inside a word.
std::string splitWords(const std::string& text, std::vector<std::string>& words)
{
    // Quote marks are dropped and the text beside them joins the same word: -metadata title="a b"
    // gives the two words -metadata and title=a b. An empty pair '' still yields an empty word,
    // because it sets inWord.
    words.clear();
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (char c : text) {
        // Inside quotes, every character up to the matching quote is kept as it is, including
        // blanks and the other kind of quote.
        if (quote != 0) {
            if (c == quote) {
                quote = 0;
            } else {
                word += c;
            }
        } else if (c == '\'' || c == '"') {
            quote = c;
            inWord = true;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            if (inWord) {
                words.push_back(word);
                word.clear();
                inWord = false;
            }
        } else {
            word += c;
            inWord = true;
        }
    }
    // An unclosed quote is refused; words then holds only the words finished before it.
    if (quote != 0) {
        return std::string("a ") + quote + " is not closed";
    }
    if (inWord) {
        words.push_back(word);
    }
    return "";
}

// Seconds with at most three decimals, as whole milliseconds; an empty string on success.
std::string readSeconds(const std::string& name, const std::string& text, Uint32& ms)
{
    std::size_t i = 0;
    long long whole = 0;
    long long fraction = 0;
    int decimals = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) {
        ++i;
    }
    // digitsFrom lets a lone "-" or "." be refused, because neither reads any digit.
    const std::size_t digitsFrom = i;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        // Once whole passes kMaxSeconds it stops growing, so a long run of digits cannot overflow.
        // It still stays above the limit, so the day check below refuses it.
        if (whole <= kMaxSeconds) {
            whole = whole * 10 + (text[i] - '0');
        }
    }
    bool anyDigit = i > digitsFrom;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, ++decimals) {
            // Digits past the third decimal may only be zeros: "2.0000" reads as 2000 ms, but
            // "2.0001" is refused.
            if (decimals < 3) {
                fraction = fraction * 10 + (text[i] - '0');
            } else if (text[i] != '0') {
                return name + ": " + text + " is finer than a millisecond";
            }
            anyDigit = true;
        }
    }
    // ".5" and "5." are both accepted, because a digit on either side of the point is enough. Any
    // other trailing character, such as "5s", is refused.
    if (!anyDigit || i != text.size()) {
        return name + ": '" + text + "' is not a number of seconds";
    }
    // The fraction is padded to milliseconds: "1.5" reads whole 1, fraction 5, one decimal, so
    // fraction becomes 500 and ms is 1500.
    for (; decimals < 3; ++decimals) {
        fraction *= 10;
    }
    // A minus sign is only accepted on a zero, so "-0" and "-0.000" read as 0.
    if (negative && (whole != 0 || fraction != 0)) {
        return name + ": " + text + " is negative";
    }
    if (whole > kMaxSeconds || (whole == kMaxSeconds && fraction > 0)) {
        return name + ": " + text + " is more than " + std::to_string(kMaxSeconds) + " seconds (a day)";
    }
    // At most 86400 * 1000 = 86,400,000 ms, which fits in Uint32.
    ms = static_cast<Uint32>(whole * kMsPerSecond + fraction);
    return "";
}

// The rates players expect of NTSC video: N * 1000 / 1001 frames a second.
struct NtscRate {
    const char* name;
    int frames; // N
};
// "29.97" becomes fps 30000 over fpsDenominator 1001, which is 29.97002... frames a second.
constexpr NtscRate kNtscRates[] = {{"23.976", 24}, {"29.97", 30}, {"59.94", 60}, {"119.88", 120}};
constexpr int kNtscDenominator = 1001;

// The name of an ffmpeg option as ffmpeg itself reads it: the word without
// its dash, without the "/" that makes ffmpeg read the value from a file,
// and without any stream specifier after a ':' ("-filter:v:0" is "filter").
// Empty for a word that is no option (a value).
std::string ffmpegOptionName(const std::string& word)
{
    // A lone "-" and any word without a leading dash count as values, not options.
    if (word.size() < 2 || word[0] != '-') {
        return "";
    }
    std::string name = word.substr(1);
    // name has at least one character here, because the word has at least two.
    if (name[0] == '/') {
        name.erase(0, 1);
    }
    // Without a ':' the whole name is kept, since find then returns npos.
    return name.substr(0, name.find(':'));
}

// The one line that refuses a word of --video-args, or an empty string.
// Filters of the user's own would replace the capture's filter chain, and
// with it the colour conversion that the video's BT.709 tags describe; an
// option that ends the output early would leave ffmpeg waiting for nothing
// while the capture still sends, and the video shorter than the span.
std::string refuseVideoArg(const std::string& word)
{
    // Only the names in these two lists are refused. The match is on the name alone, so every
    // stream specifier of a listed option ("-filter:a" as well as "-filter:v") is refused too.
    static const char* const filters[] = {"vf", "filter", "filter_script", "filter_complex", "filter_complex_script", "lavfi"};
    static const char* const cutters[] = {"t", "to", "ss", "sseof", "frames", "vframes", "aframes", "dframes", "fs", "shortest", "timelimit"};
    const std::string name = ffmpegOptionName(word);
    for (const char* filter : filters) {
        if (name == filter) {
            return "--video-args: " + word + " would replace the colour conversion that the video's tags describe; give the filters with --video-filter FILTERS";
        }
    }
    for (const char* cutter : cutters) {
        if (name == cutter) {
            return "--video-args: " + word + " would cut the video short; the span is set with --start and --duration";
        }
    }
    return "";
}

// A whole number from min to max; an empty string on success.
std::string readCount(const std::string& name, const std::string& text, int min, int max, int& value)
{
    // The same message serves every refusal below: an empty value, a non-digit, or a number out of
    // range.
    const std::string wanted = name + ": expected a whole number from " + std::to_string(min) + " to " + std::to_string(max) + ", got '" + text + "'";
    // More than nine digits is refused before the loop, so number * 10 never overflows int;
    // 999,999,999 is the largest value the loop can build. A sign such as "+5" fails the digit
    // test, while leading zeros pass ("007" reads as 7).
    if (text.empty() || text.size() > 9) {
        return wanted;
    }
    int number = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return wanted;
        }
        number = number * 10 + (c - '0');
    }
    if (number < min || number > max) {
        return wanted;
    }
    value = number;
    return "";
}

// A whole number of frames a second, or one of the NTSC rates.
std::string readFps(const std::string& text, FrameSpan& span)
{
    // The NTSC names are matched exactly before the whole-number reader: "59.94" gives fps 60000
    // over 1001.
    for (const NtscRate& rate : kNtscRates) {
        if (text == rate.name) {
            span.fps = rate.frames * 1000;
            span.fpsDenominator = kNtscDenominator;
            return "";
        }
    }
    // A whole rate has denominator 1, reset here so that a later --fps 30 replaces an earlier
    // --fps 29.97 completely.
    span.fpsDenominator = 1;
    if (readCount("--fps", text, 1, kMaxFps, span.fps).empty()) {
        return "";
    }
    // Replaces the reader's own message with one that also lists the NTSC names.
    return "--fps: expected a whole number from 1 to " + std::to_string(kMaxFps) + ", or 23.976, 29.97, 59.94 or 119.88, got '" + text + "'";
}

} // namespace

ParsedOptions parseOptions(const std::vector<std::string>& args)
{
    ParsedOptions parsed;
    CaptureOptions& options = parsed.options;
    // These record which options appeared, for the checks after the loop that refuse an option
    // without the output it applies to.
    bool haveDuration = false;
    bool haveSheetCount = false;
    bool haveVideoArgs = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool inlineValue = false;
        // Only "--" words are split, at the first '=': "--wav=a=b.wav" gives the name --wav and
        // the value a=b.wav, while "-h=x" stays one unknown word.
        const std::size_t equals = name.find('=');
        if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            inlineValue = true;
        }
        // --help or --version ends the reading at once and ignores any later word, even a wrong
        // one. A mistake before it has already returned.
        if (name == "--help" || name == "-h") {
            options.help = true;
            return parsed;
        }
        if (name == "--version") {
            options.version = true;
            return parsed;
        }
        // The two flags may be repeated; each repeat sets the same value again.
        if (name == "--raw" || name == "--overwrite") {
            if (inlineValue) {
                parsed.error = name + " takes no value";
                return parsed;
            }
            (name == "--raw" ? options.raw : options.overwrite) = true;
            continue;
        }
        static const char* const withValue[] = {"--start", "--duration", "--fps", "--frames", "--wav", "--sheet",
                                                "--sheet-count", "--panes", "--video", "--video-args", "--size",
                                                "--audio-rate", "--video-filter", "--quality"};
        bool known = false;
        for (const char* option : withValue) {
            known = known || name == option;
        }
        if (!known) {
            // A word that begins with a dash is called an unknown option; any other word is called
            // a stray argument.
            parsed.error = name.rfind("-", 0) == 0 ? "unknown option: " + name + " (see --help)"
                                                   : "unexpected argument: " + name + " (see --help)";
            return parsed;
        }
        if (!inlineValue) {
            if (i + 1 >= args.size()) {
                parsed.error = name + " needs a value (see --help)";
                return parsed;
            }
            value = args[++i];
            // Most likely a forgotten value: "--frames --raw" would otherwise write into a folder called --raw.
            if (value.rfind("--", 0) == 0) {
                parsed.error = name + " needs a value, not the option " + value + " (see --help)";
                return parsed;
            }
        }
        std::string error;
        if (name == "--start") {
            error = readSeconds(name, value, options.span.startMs);
        } else if (name == "--duration") {
            error = readSeconds(name, value, options.span.durationMs);
            // For a repeated option, the last value read wins; a zero duration is refused
            // whichever one it is.
            if (error.empty() && options.span.durationMs == 0) {
                error = "--duration: must be more than 0 seconds";
            }
            haveDuration = true;
        } else if (name == "--fps") {
            error = readFps(value, options.span);
        } else if (name == "--sheet-count") {
            error = readCount(name, value, 1, kMaxSheetCount, options.sheetCount);
            haveSheetCount = true;
        } else if (name == "--panes") {
            if (value == "live") {
                options.paneSpeed = PaneSpeed::Live;
            } else if (value == "per-frame") {
                options.paneSpeed = PaneSpeed::PerFrame;
            } else {
                error = "--panes: expected live or per-frame, got '" + value + "'";
            }
        } else if (name == "--size") {
            error = readSize(value, options.size);
        } else if (name == "--audio-rate") {
            error = readCount(name, value, kMinAudioRate, kMaxAudioRate, options.audioRate);
        } else if (name == "--video-args") {
            // A splitting error is prefixed with the option name. Otherwise each word is tested,
            // and only the first refusal is kept.
            error = splitWords(value, options.videoArgs);
            if (!error.empty()) {
                error = name + ": " + error;
            }
            for (const std::string& word : options.videoArgs) {
                if (error.empty()) {
                    error = refuseVideoArg(word);
                }
            }
            haveVideoArgs = true;
        } else if (name == "--video-filter") {
            options.videoFilter = value;
            haveVideoArgs = true;
        } else if (name == "--quality") {
            if (value == "upload" || value == "master") {
                options.master = value == "master";
            } else {
                error = "--quality: expected upload or master, got '" + value + "'";
            }
            // --quality, --video-filter and --video-args all count as video arguments for the
            // check that --video was given.
            haveVideoArgs = true;
        } else if (value.empty()) {
            error = name + " needs a file or folder name";
        } else if (name == "--frames") {
            options.framesDir = value;
        } else if (name == "--wav") {
            options.wavPath = value;
        } else if (name == "--video") {
            options.videoPath = value;
        } else {
            options.sheetPath = value;
        }
        if (!error.empty()) {
            parsed.error = error;
            return parsed;
        }
    }
    // Still 0 means no --audio-rate was read, because the reader only accepts 8000 to 192000. The
    // rate then depends on whether a video is made.
    if (options.audioRate == 0) {
        options.audioRate = options.videoPath.empty() ? kMixerRate : kVideoAudioRate;
    }
    // Only the first failing check is reported, in this order: a missing duration comes before the
    // lack of any output.
    if (!haveDuration) {
        parsed.error = "--duration is missing: say how many seconds to capture (see --help)";
    } else if (options.framesDir.empty() && !options.raw && options.wavPath.empty() && options.sheetPath.empty() && options.videoPath.empty()) {
        parsed.error = "nothing to write: give --video FILE, --frames DIR, --raw, --wav FILE or --sheet FILE";
    } else if (haveVideoArgs && options.videoPath.empty()) {
        parsed.error = "--video-args, --video-filter and --quality are only used with --video FILE";
    } else if (options.size.width != kNativeWidth && options.framesDir.empty() && !options.raw && options.videoPath.empty()) {
        parsed.error = "--size is only used with --video FILE, --frames DIR or --raw";
    } else if (options.overwrite && options.framesDir.empty() && options.wavPath.empty() && options.sheetPath.empty() && options.videoPath.empty()) {
        parsed.error = "--overwrite is only used with --video FILE, --frames DIR, --wav FILE or --sheet FILE";
    } else if (haveSheetCount && options.sheetPath.empty()) {
        parsed.error = "--sheet-count is only used with --sheet FILE";
    } else if (!options.sheetPath.empty() && options.sheetCount > options.span.frameCount()) {
        parsed.error = "--sheet-count: " + std::to_string(options.sheetCount) + " pictures asked of a span of only " + std::to_string(options.span.frameCount()) + " frames";
    }
    return parsed;
}

// The exit statuses listed at the end are 128 plus the signal number for a stop, as the capture's
// run returns.
std::string usageText(const std::string& program)
{
    return "Usage: " + program + " --duration SECONDS [options]\n"
                                 "Renders the demo without a display, with its own clock: frames at a fixed rate,\n"
                                 "each drawn by the demo's own code at that frame's tick count, and the music as the\n"
                                 "mixer plays it. Its data, res/, is read from the working folder, else from beside\n"
                                 "the program, as the demo reads it.\n"
                                 "\n"
                                 "  --start SECONDS     where in the show the capture begins (default 0)\n"
                                 "  --duration SECONDS  how much of the show to capture (up to 86400)\n"
                                 "  --fps N             frames per second, 1 to 1000 (default 60), or 23.976, 29.97,\n"
                                 "                      59.94 or 119.88 (N * 1000 / 1001)\n"
                                 "  --video FILE        a finished video with its sound, made by the ffmpeg program\n"
                                 "                      (H.264 and AAC in MP4: -crf 18 -preset slow -tune animation)\n"
                                 "  --quality Q         upload (default) or master: a video without loss, for editing\n"
                                 "  --video-args ARGS   more ffmpeg output options, after the defaults, e.g. '-crf 23'\n"
                                 "  --video-filter F    ffmpeg filters run on the frames before the colour conversion\n"
                                 "  --size SIZE         800x600 (default), 1080p, 1440p or 2160p: the 4:3 picture\n"
                                 "                      centred between black bars (for --video, --frames, --raw)\n"
                                 "  --frames DIR        write the frames as DIR/000000.png, DIR/000001.png, ...\n"
                                 "  --overwrite         replace existing outputs (the numbered frames in --frames DIR)\n"
                                 "  --raw               write the frames as raw RGB24 on standard output\n"
                                 "  --wav FILE          write the soundtrack of the span (16-bit stereo; RF64 past 4 GiB)\n"
                                 "  --audio-rate HZ     the sound's rate: 22050, the mixer's own, for --wav;\n"
                                 "                      48000 with --video; others resampled with soxr\n"
                                 "  --sheet FILE        write one PNG of evenly spaced frames, each labelled with its time\n"
                                 "  --sheet-count N     how many frames the sheet shows, 1 to 256 (default 12)\n"
                                 "  --panes live        the panes at the speed the demo shows them, 91 px/s (default)\n"
                                 "  --panes per-frame   at most one pane step per captured frame: 60 px/s at 60 fps\n"
                                 "  --help              show this text\n"
                                 "  --version           show the program's version\n"
                                 "\n"
                                 "Seconds take up to three decimals. Frame k is drawn at the tick count\n"
                                 "start + floor(k * 1000 / fps) ms. Ctrl-C (SIGINT), SIGTERM or SIGHUP stops the capture\n"
                                 "after the frame in hand, with every file complete; a second one stops it at once,\n"
                                 "every file left consistent. An output that exists is refused unless --overwrite,\n"
                                 "and one that another capture is writing is refused.\n"
                                 "Exit status: 0 done; 1 a data file or the media libraries failed, a file could\n"
                                 "not be written (a full disk), standard output was closed, or ffmpeg failed;\n"
                                 "2 a mistake on the command line (ffmpeg refusing --video-args included) or an\n"
                                 "output path that cannot be used, exists or is in use;\n"
                                 "130 stopped by SIGINT, 143 stopped by SIGTERM, 129 stopped by SIGHUP.\n";
}
