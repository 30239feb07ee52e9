#include "capture_options.h"

#include <cctype>

namespace {

// Longer than this is a mistake rather than a wish: a day of the show is
// 220 loops of its scroll, and every frame tick still fits in 32 bits.
constexpr long long kMaxSeconds = 86400;
constexpr int kMaxFps = 1000;
constexpr int kMaxSheetCount = 256;
constexpr int kMsPerSecond = 1000;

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
    const std::size_t digitsFrom = i;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        if (whole <= kMaxSeconds) {
            whole = whole * 10 + (text[i] - '0');
        }
    }
    bool anyDigit = i > digitsFrom;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, ++decimals) {
            if (decimals < 3) {
                fraction = fraction * 10 + (text[i] - '0');
            } else if (text[i] != '0') {
                return name + ": " + text + " is finer than a millisecond";
            }
            anyDigit = true;
        }
    }
    if (!anyDigit || i != text.size()) {
        return name + ": '" + text + "' is not a number of seconds";
    }
    for (; decimals < 3; ++decimals) {
        fraction *= 10;
    }
    if (negative && (whole != 0 || fraction != 0)) {
        return name + ": " + text + " is negative";
    }
    if (whole > kMaxSeconds || (whole == kMaxSeconds && fraction > 0)) {
        return name + ": " + text + " is more than " + std::to_string(kMaxSeconds) + " seconds (a day)";
    }
    ms = static_cast<Uint32>(whole * kMsPerSecond + fraction);
    return "";
}

// A whole number from 1 to max; an empty string on success.
std::string readCount(const std::string& name, const std::string& text, int max, int& value)
{
    const std::string wanted = name + ": expected a whole number from 1 to " + std::to_string(max) + ", got '" + text + "'";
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
    if (number < 1 || number > max) {
        return wanted;
    }
    value = number;
    return "";
}

} // namespace

ParsedOptions parseOptions(const std::vector<std::string>& args)
{
    ParsedOptions parsed;
    CaptureOptions& options = parsed.options;
    bool haveDuration = false;
    bool haveSheetCount = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool inlineValue = false;
        const std::size_t equals = name.find('=');
        if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            inlineValue = true;
        }
        if (name == "--help" || name == "-h") {
            options.help = true;
            return parsed;
        }
        if (name == "--raw") {
            if (inlineValue) {
                parsed.error = "--raw takes no value";
                return parsed;
            }
            options.raw = true;
            continue;
        }
        const bool known = name == "--start" || name == "--duration" || name == "--fps" || name == "--frames" || name == "--wav" || name == "--sheet" || name == "--sheet-count" || name == "--panes";
        if (!known) {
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
        }
        std::string error;
        if (name == "--start") {
            error = readSeconds(name, value, options.span.startMs);
        } else if (name == "--duration") {
            error = readSeconds(name, value, options.span.durationMs);
            if (error.empty() && options.span.durationMs == 0) {
                error = "--duration: must be more than 0 seconds";
            }
            haveDuration = true;
        } else if (name == "--fps") {
            error = readCount(name, value, kMaxFps, options.span.fps);
        } else if (name == "--sheet-count") {
            error = readCount(name, value, kMaxSheetCount, options.sheetCount);
            haveSheetCount = true;
        } else if (name == "--panes") {
            if (value == "live") {
                options.paneSpeed = PaneSpeed::Live;
            } else if (value == "per-frame") {
                options.paneSpeed = PaneSpeed::PerFrame;
            } else {
                error = "--panes: expected live or per-frame, got '" + value + "'";
            }
        } else if (value.empty()) {
            error = name + " needs a file or folder name";
        } else if (name == "--frames") {
            options.framesDir = value;
        } else if (name == "--wav") {
            options.wavPath = value;
        } else {
            options.sheetPath = value;
        }
        if (!error.empty()) {
            parsed.error = error;
            return parsed;
        }
    }
    if (!haveDuration) {
        parsed.error = "--duration is missing: say how many seconds to capture (see --help)";
    } else if (options.framesDir.empty() && !options.raw && options.wavPath.empty() && options.sheetPath.empty()) {
        parsed.error = "nothing to write: give --frames DIR, --raw, --wav FILE or --sheet FILE";
    } else if (haveSheetCount && options.sheetPath.empty()) {
        parsed.error = "--sheet-count is only used with --sheet FILE";
    } else if (!options.sheetPath.empty() && options.sheetCount > options.span.frameCount()) {
        parsed.error = "--sheet-count: " + std::to_string(options.sheetCount) + " pictures asked of a span of only " + std::to_string(options.span.frameCount()) + " frames";
    }
    return parsed;
}

std::string usageText(const std::string& program)
{
    return "Usage: " + program + " --duration SECONDS [options]\n"
                                 "Renders the demo without a display, with its own clock: frames at a fixed rate,\n"
                                 "each drawn by the demo's own code at that frame's tick count, and the music as the\n"
                                 "mixer plays it. Run it from the folder that holds res/, as the demo.\n"
                                 "\n"
                                 "  --start SECONDS     where in the show the capture begins (default 0)\n"
                                 "  --duration SECONDS  how much of the show to capture (up to 86400)\n"
                                 "  --fps N             frames per second, 1 to 1000 (default 60)\n"
                                 "  --frames DIR        write the frames as DIR/000000.png, DIR/000001.png, ...\n"
                                 "  --raw               write the frames as raw RGB24 (800 x 600) on standard output\n"
                                 "  --wav FILE          write the soundtrack of the span (22050 Hz, 16-bit, stereo)\n"
                                 "  --sheet FILE        write one PNG of evenly spaced frames, each labelled with its time\n"
                                 "  --sheet-count N     how many frames the sheet shows, 1 to 256 (default 12)\n"
                                 "  --panes live        the panes at the speed the demo shows them, about 91 px/s (default)\n"
                                 "  --panes per-frame   one pane step per captured frame at most: 60 px/s at 60 fps\n"
                                 "  --help              show this text\n"
                                 "\n"
                                 "Seconds take up to three decimals. Frame k is drawn at the tick count\n"
                                 "start + floor(k * 1000 / fps) ms. Exit status: 0 done, 1 a data file or the\n"
                                 "media libraries failed, 2 a mistake on the command line.\n";
}
