// The process entry of the shows on Windows. They are window programs (no
// console opens beside them), so this is where they start instead of main:
//   - the command line is split as SDL 1.2's entry split it
//     (command_line.h), from its wide form, into UTF-8 arguments for main;
//   - standard output and error go to stdout.txt and stderr.txt beside the
//     program, at any depth of folder (the wide calls and \\?\), or, where
//     that folder cannot take them (read-only, too deep for even those),
//     into %LOCALAPPDATA%\glass_scroller\; a file still empty at the end is
//     removed again;
//   - a run that fails (main returns another status than 0, or the program
//     ends itself with exit()) and has said why on standard error shows
//     that line in a message box as well, unless GLASS_SCROLLER_NO_MESSAGE_BOX
//     is set: scripts and tests that start the show set it, so that nothing
//     waits for a click;
//   - the process ends with main's status.
// SDL's header names the program's main SDL_main on Windows; it is called
// here like any function.
#include "command_line.h"
#include "windows/wide_path.h"

#include <SDL/SDL.h>

#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#undef main

namespace {

const wchar_t kOutputName[] = L"stdout.txt";
const wchar_t kErrorName[] = L"stderr.txt";
// Under %LOCALAPPDATA%, where a folder the user cannot write sends the files.
const wchar_t kFallbackFolder[] = L"glass_scroller";
const wchar_t kNoMessageBox[] = L"GLASS_SCROLLER_NO_MESSAGE_BOX";
// What the message box shows at most of standard error: its line, and room to spare.
constexpr long kMostShown = 4096;

struct Output {
    FILE* stream;
    const wchar_t* name;
    std::wstring path; // empty when neither folder took the file
};
Output output = {stdout, kOutputName, std::wstring()};
Output errors = {stderr, kErrorName, std::wstring()};

bool mainReturned = false;
int mainStatus = 0;

std::wstring environment(const wchar_t* name)
{
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) {
        return std::wstring();
    }
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, &value[0], size);
    value.resize(length < size ? length : 0);
    return value;
}

std::wstring moduleFile()
{
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, &name[0], static_cast<DWORD>(name.size()));
        if (length == 0) {
            return std::wstring();
        }
        if (length < name.size()) {
            name.resize(length);
            return name;
        }
        name.resize(name.size() * 2);
    }
}

std::wstring folderOf(const std::wstring& path)
{
    const std::wstring::size_type separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator);
}

// The file is not handed down to programs started meanwhile, neither as an
// inherited handle nor as their standard output or error: one that outlived
// the show (Wine starts its desktop and services as the show's children)
// would keep it open, and an empty file could not be removed. The C
// library writes through its own copy of the handle.
bool keptToThisProcess(FILE* stream, DWORD standard)
{
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    if (handle != INVALID_HANDLE_VALUE) {
        SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
    }
    SetStdHandle(standard, nullptr);
    return true;
}

// The stream made to write into the file at path, which is emptied or made.
// freopen() fails on a stream that had no file at all (a window program
// started without standard handles, under some C libraries); SDL's entry
// then copied a newly opened stream into it, and so does this.
bool sendTo(FILE* stream, const std::wstring& path)
{
    const DWORD standard = stream == stdout ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
    if (_wfreopen(path.c_str(), L"w", stream) != nullptr) {
        return keptToThisProcess(stream, standard);
    }
    FILE* opened = _wfopen(path.c_str(), L"w");
    if (opened == nullptr) {
        return false;
    }
    *stream = *opened;
    return keptToThisProcess(stream, standard);
}

// Beside the program; where that fails, in the fallback folder (made if need be).
void redirect(Output& out, const std::wstring& programFolder, const std::wstring& fallbackFolder)
{
    for (const std::wstring& folder : {programFolder, fallbackFolder}) {
        if (folder.empty()) {
            continue;
        }
        const std::wstring path = systemPath(folder + L"\\" + out.name);
        if (folder == fallbackFolder) {
            CreateDirectoryW(systemPath(folder).c_str(), nullptr);
        }
        if (sendTo(out.stream, path)) {
            out.path = path;
            return;
        }
    }
}

std::wstring fallbackFolder()
{
    std::wstring base = environment(L"LOCALAPPDATA");
    if (base.empty()) {
        std::wstring temporary(MAX_PATH + 1, L'\0');
        const DWORD length = GetTempPathW(static_cast<DWORD>(temporary.size()), &temporary[0]);
        if (length == 0 || length >= temporary.size()) {
            return std::wstring();
        }
        temporary.resize(length);
        base = temporary;
    }
    while (!base.empty() && (base.back() == L'\\' || base.back() == L'/')) {
        base.pop_back();
    }
    return base + L"\\" + kFallbackFolder;
}

// What the file holds, up to kMostShown bytes, as UTF-16 without its line
// endings at the end; empty for an empty or unreadable file.
std::wstring firstWords(const std::wstring& path)
{
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (file == nullptr) {
        return std::wstring();
    }
    std::string bytes(kMostShown, '\0');
    bytes.resize(std::fread(&bytes[0], 1, bytes.size(), file));
    std::fclose(file);
    while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r')) {
        bytes.pop_back();
    }
    return wideOf(bytes);
}

bool isEmpty(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    return GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) && data.nFileSizeHigh == 0 && data.nFileSizeLow == 0;
}

void showMessageBox(const std::wstring& text)
{
    std::wstring title = moduleFile();
    title = title.substr(title.find_last_of(L"\\/") + 1);
    if (title.size() > 4 && title.compare(title.size() - 4, 4, L".exe") == 0) {
        title.resize(title.size() - 4);
    }
    MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
}

// Run at exit, whichever way the program ended. SDL is stopped first, as
// SDL's entry did, so that a full-screen display is given back before the
// message box appears over it.
void finish()
{
    SDL_Quit();
    std::fflush(stdout);
    std::fflush(stderr);
    const bool failed = !mainReturned || mainStatus != 0;
    if (failed && !errors.path.empty() && environment(kNoMessageBox).empty()) {
        const std::wstring said = firstWords(errors.path);
        if (!said.empty()) {
            showMessageBox(said);
        }
    }
    for (const Output* out : {&output, &errors}) {
        if (!out->path.empty()) {
            std::fclose(out->stream);
            if (isEmpty(out->path)) {
                DeleteFileW(out->path.c_str());
            }
        }
    }
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    const std::wstring programFolder = folderOf(moduleFile());
    const std::wstring fallback = fallbackFolder();
    redirect(output, programFolder, fallback);
    redirect(errors, programFolder, fallback);
    // Every line on its way at once: a run that is killed loses none.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    std::atexit(finish);

    const std::vector<std::wstring> wide = splitCommandLine(GetCommandLineW());
    std::vector<std::string> args;
    for (const std::wstring& arg : wide) {
        args.push_back(utf8Of(arg));
    }
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(&arg[0]);
    }
    argv.push_back(nullptr);
    mainStatus = SDL_main(static_cast<int>(args.size()), argv.data());
    mainReturned = true;
    std::exit(mainStatus);
}
