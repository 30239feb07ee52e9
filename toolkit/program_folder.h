// program_folder.h - where the running program's own file lies
//
// Each system answers this its own way, in a file of its own:
// toolkit/linux/ reads /proc/self/exe, toolkit/windows/ asks
// GetModuleFileNameW, and the page (web/) has no such folder at all.
#pragma once

#include <string>

// The folder that holds the running executable, as a UTF-8 path without a
// trailing separator; empty when the system cannot tell.
std::string programFolder();
