// The capture programs' command line. Every mistake in it is reported as one
// line naming the option and what was wrong with its value; the program then
// ends with status 2 without starting anything.
#pragma once

#include "frame_timing.h"

#include <string>
#include <vector>

struct CaptureOptions {
    FrameSpan span;        // --start, --duration, --fps
    std::string framesDir; // --frames: numbered PNG files, none when empty
    bool raw = false;      // --raw: RGB24 frames on standard output
    std::string wavPath;   // --wav: the soundtrack of the span, none when empty
    std::string sheetPath; // --sheet: one picture of sheetCount frames, none when empty
    int sheetCount = 12;   // --sheet-count
    PaneSpeed paneSpeed = PaneSpeed::Live; // --panes live|per-frame
    bool help = false;     // --help: print the usage and stop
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
