// wide_path.h - paths as Windows' wide calls take them, at any length
//
// The programs speak UTF-8 (the manifest makes it the C library's code
// page), but Windows' "A" calls, and the C library's file calls built on
// them, take at most MAX_PATH (260) characters unless the system has long
// paths turned on. The "W" calls take up to 32,767 when the path starts
// with \\?\, which also turns off every rewriting of the path (no / for \,
// no "." or ".."), so such a path must be whole and exact: systemPath()
// makes it so. Defined in program_folder.cpp, beside the one caller that
// every program has.
#pragma once

#include <string>

// UTF-16 from UTF-8 and back; a sequence that is not valid becomes U+FFFD.
std::wstring wideOf(const std::string& utf8);
std::string utf8Of(const std::wstring& wide);

// The path (UTF-8 or UTF-16, relative or absolute, / or \) for a wide call:
// as it is while it is short, so that devices (NUL, CON) and every path
// that worked before keep their meaning; once its full form is too long
// for the plain calls, that full form (folders resolved, / made \) behind
// \\?\, or \\?\UNC\ for a share.
std::wstring systemPath(const std::wstring& path);
std::wstring systemPath(const std::string& utf8Path);
