#include "program_folder.h"

#include <windows.h>

#include <vector>

std::string programFolder()
{
    // The wide call, so that a folder named outside the ANSI code page comes
    // back whole; the rest of the program speaks UTF-8.
    std::vector<wchar_t> wide(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, wide.data(), static_cast<DWORD>(wide.size()));
        if (length == 0) {
            return std::string();
        }
        if (length < wide.size()) {
            wide.resize(length);
            break;
        }
        wide.resize(wide.size() * 2);
    }
    const std::wstring::size_type separator = std::wstring(wide.begin(), wide.end()).find_last_of(L"\\/");
    if (separator == std::wstring::npos) {
        return std::string();
    }
    const int wideLength = static_cast<int>(separator);
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) {
        return std::string();
    }
    std::string folder(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, &folder[0], bytes, nullptr, nullptr);
    return folder;
}
