// Inside the toolkit only: how a fatal error ends the process.
#pragma once

#include <string>

// Writes the line with printError, stops the audio device if it is open,
// and ends the process with exit status 1.
[[noreturn]] void exitOnFatalError(const std::string& line);
