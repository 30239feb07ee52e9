#include "program_folder.h"
#include "wide_path.h"

#include <windows.h>

namespace {

// The longest full path the plain calls all take: CreateDirectory's limit,
// which leaves room for an 8.3 file name below the folder.
constexpr std::size_t kPlainPathLimit = MAX_PATH - 12;

const wchar_t kLongPrefix[] = L"\\\\?\\";
const wchar_t kLongSharePrefix[] = L"\\\\?\\UNC\\";

bool startsWith(const std::wstring& text, const wchar_t* prefix) { return text.compare(0, wcslen(prefix), prefix) == 0; }

// The path without its \\?\ when the plain form is short enough to do without it.
std::wstring plainIfShort(const std::wstring& path)
{
    std::wstring plain = path;
    if (startsWith(path, kLongSharePrefix)) {
        plain = L"\\\\" + path.substr(wcslen(kLongSharePrefix));
    } else if (startsWith(path, kLongPrefix)) {
        plain = path.substr(wcslen(kLongPrefix));
    }
    return plain.size() < kPlainPathLimit ? plain : path;
}

std::wstring fullPathOf(const std::wstring& path)
{
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) {
        return path;
    }
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), size, &full[0], nullptr);
    if (length == 0 || length >= size) {
        return path;
    }
    full.resize(length);
    return full;
}

// The file of the running program, at any length.
std::wstring moduleFileName()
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

// The folder's short (8.3) form when its full one is too long for the C
// library's calls, and the volume keeps short names; else the folder as it is.
std::wstring shortIfLong(const std::wstring& folder)
{
    if (plainIfShort(folder).size() < kPlainPathLimit) {
        return plainIfShort(folder);
    }
    const std::wstring asked = systemPath(folder);
    const DWORD size = GetShortPathNameW(asked.c_str(), nullptr, 0);
    if (size == 0) {
        return folder;
    }
    std::wstring shortened(size, L'\0');
    const DWORD length = GetShortPathNameW(asked.c_str(), &shortened[0], size);
    if (length == 0 || length >= size) {
        return folder;
    }
    shortened.resize(length);
    return plainIfShort(shortened);
}

} // namespace

std::wstring wideOf(const std::string& utf8)
{
    if (utf8.empty()) {
        return std::wstring();
    }
    const int size = static_cast<int>(utf8.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, &wide[0], length);
    return wide;
}

std::string utf8Of(const std::wstring& wide)
{
    if (wide.empty()) {
        return std::string();
    }
    const int size = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, &utf8[0], length, nullptr, nullptr);
    return utf8;
}

std::wstring systemPath(const std::wstring& path)
{
    if (path.empty() || startsWith(path, kLongPrefix) || startsWith(path, L"\\\\.\\")) {
        return path;
    }
    const std::wstring full = fullPathOf(path);
    if (full.size() < kPlainPathLimit || startsWith(full, L"\\\\.\\") || startsWith(full, kLongPrefix)) {
        return path;
    }
    if (startsWith(full, L"\\\\")) {
        return kLongSharePrefix + full.substr(2);
    }
    return kLongPrefix + full;
}

std::wstring systemPath(const std::string& utf8Path) { return systemPath(wideOf(utf8Path)); }

std::string programFolder()
{
    // The wide call, so that a folder named outside the ANSI code page, or
    // deeper than MAX_PATH, comes back whole; the rest of the program speaks
    // UTF-8. The data files beside the program are read through the C
    // library, so a deep folder is handed out in its short form.
    const std::wstring file = moduleFileName();
    const std::wstring::size_type separator = file.find_last_of(L"\\/");
    if (separator == std::wstring::npos) {
        return std::string();
    }
    return utf8Of(shortIfLong(file.substr(0, separator)));
}
