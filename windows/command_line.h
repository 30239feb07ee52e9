// command_line.h - the shows' command line, split as SDL 1.2's entry did
//
// The shows split the command line themselves, from its wide form so that
// every argument reaches main whole as UTF-8, by the rules SDL 1.2's
// SDL_win32_main.c used (not those of the C library or CommandLineToArgvW),
// so that an argument means what it meant in release 1.0:
//   - arguments are separated by spaces, tabs and line breaks;
//   - one that starts with " runs to the next " that has no \ before it, or
//     to the end of the line, and a " right after it starts the next one;
//   - one that does not start with " runs to the next space, a " in it
//     being an ordinary character;
//   - inside an argument, \" becomes ", and every other \ stays.
#pragma once

#include <string>
#include <vector>

std::vector<std::wstring> splitCommandLine(const std::wstring& line);
