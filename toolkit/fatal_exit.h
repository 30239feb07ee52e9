// How a fatal error ends the process: the toolkit's loaders, and whatever
// else must end a start the way they do (the scene, the web's stand-ins).
#pragma once

#include <string>

// Writes the line with printError, stops the audio device if it is open,
// and ends the process with exit status 1.
[[noreturn]] void exitOnFatalError(const std::string& line);
