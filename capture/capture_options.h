// The capture programs' command line. Every mistake in it is reported as one
// line naming the option and what was wrong with its value; the program then
// ends with status 2 without starting anything.
#pragma once

#include "frame_timing.h"

#include <string>
#include <vector>

// The pixel size of the frames written: the whole frame, and the 4:3 picture
// centred in it between black bars.
struct OutputSize {
    int width = 800;
    int height = 600;
    int pictureWidth = 800;
    int pictureHeight = 600;
};

// The mixer's own rate: a WAV at this rate holds exactly what it played.
constexpr int kMixerRate = 22050;
// What video sites expect, and --video's default.
constexpr int kVideoAudioRate = 48000;

struct CaptureOptions {
    FrameSpan span;                        // --start, --duration, --fps
    std::string framesDir;                 // --frames: numbered PNG files, none when empty
    bool raw = false;                      // --raw: RGB24 frames on standard output
    std::string wavPath;                   // --wav: the soundtrack of the span, none when empty
    std::string sheetPath;                 // --sheet: one picture of sheetCount frames, none when empty
    int sheetCount = 12;                   // --sheet-count
    PaneSpeed paneSpeed = PaneSpeed::Live; // --panes live|per-frame
    std::string videoPath;                 // --video: a finished video made by ffmpeg, none when empty
    std::vector<std::string> videoArgs;    // --video-args: more ffmpeg output options, split into words
    std::string videoFilter;               // --video-filter: ffmpeg filters run before the colour conversion
    bool master = false;                   // --quality master: a video without loss, for editing
    OutputSize size;                       // --size
    int audioRate = 0;                     // --audio-rate; after parsing, the rate in use
    bool overwrite = false;                // --overwrite: existing outputs (numbered frames in --frames DIR) may go
    bool help = false;                     // --help: print the usage and stop
    bool version = false;                  // --version: print the program's version and stop
};

// What parseOptions found: the options, or the one-line reason they are unusable.
struct ParsedOptions {
    CaptureOptions options;
    std::string error; // empty when the command line is good
};

// Reads the arguments after the program name; "--name value" and "--name=value" both work.
ParsedOptions parseOptions(const std::vector<std::string>& args);
// The --help text for the program called `program`.
std::string usageText(const std::string& program);
