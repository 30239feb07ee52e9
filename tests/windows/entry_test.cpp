// The shows' entry on Windows: the command line split as SDL 1.2's entry
// split it (windows/command_line.h), and paths of any length for the wide
// calls (toolkit/windows/wide_path.h). Run under Wine by the Windows build's ctest.
#include "command_line.h"
#include "windows/wide_path.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

std::string shown(const std::vector<std::wstring>& args)
{
    std::string text = "{";
    for (const std::wstring& arg : args) {
        text += (text.size() > 1 ? ", [" : "[") + utf8Of(arg) + "]";
    }
    return text + "}";
}

struct SplitCase {
    const wchar_t* line;
    std::vector<std::wstring> expected;
};

TEST(CommandLine, SplitsAsSdlsEntryDid)
{
    const SplitCase cases[] = {
        {L"glass_scroller_en.exe w", {L"glass_scroller_en.exe", L"w"}},
        {L"\"C:\\Demo \u015f\\glass_scroller_en.exe\" w", {L"C:\\Demo \u015f\\glass_scroller_en.exe", L"w"}},
        // Any run of spaces, tabs and line breaks separates; none at the end makes an argument.
        {L"prog \t w\r\n", {L"prog", L"w"}},
        {L"prog  \"a b\"  c", {L"prog", L"a b", L"c"}},
        {L"prog \"\"", {L"prog", L""}},
        // A quoted argument ends at its closing quote, even in mid-word.
        {L"prog \"ab\"cd", {L"prog", L"ab", L"cd"}},
        {L"prog \"to the end", {L"prog", L"to the end"}},
        // A quote inside an unquoted word is a character like any other.
        {L"prog a\"b c", {L"prog", L"a\"b", L"c"}},
        // \" is a quote, inside quotes or not; other backslashes stay.
        {L"prog \"say \\\"w\\\"\" x", {L"prog", L"say \"w\"", L"x"}},
        {L"prog a\\\"b C:\\dir\\", {L"prog", L"a\"b", L"C:\\dir\\"}},
        // ... so a quoted folder ending in \ runs on past its quote (as in 1.0).
        {L"prog \"C:\\out\\\" w", {L"prog", L"C:\\out\" w"}},
        {L"", {}},
    };
    for (const SplitCase& c : cases) {
        const std::vector<std::wstring> got = splitCommandLine(c.line);
        EXPECT_EQ(got, c.expected) << "line [" << utf8Of(c.line) << "]: expected " << shown(c.expected) << ", got "
                                   << shown(got);
    }
}

TEST(CommandLine, ArgumentsReachMainAsUtf8)
{
    // A Turkish letter and a character outside the basic plane (a surrogate pair in UTF-16).
    const std::vector<std::wstring> args = splitCommandLine(L"prog \"\u015f \U0001F600\"");
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(utf8Of(args[1]), "\xC5\x9F \xF0\x9F\x98\x80");
    EXPECT_EQ(wideOf(utf8Of(args[1])), args[1]);
}

std::wstring currentFolder()
{
    std::wstring folder(GetCurrentDirectoryW(0, nullptr), L'\0');
    folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), &folder[0]));
    return folder;
}

TEST(SystemPath, ShortPathsAndDevicesStayAsGiven)
{
    for (const char* path : {"res/zak.dat", "NUL", "C:\\Demo\\stderr.txt", "\\\\server\\share\\a.wav", "..\\out"}) {
        EXPECT_EQ(utf8Of(systemPath(std::string(path))), path);
    }
    const std::wstring prefixed = L"\\\\?\\C:\\" + std::wstring(300, L'a');
    EXPECT_EQ(systemPath(prefixed), prefixed);
}

TEST(SystemPath, LongPathsGetTheirFullFormBehindThePrefix)
{
    const std::wstring deep(300, L'd');
    EXPECT_EQ(systemPath(L"C:/x/../" + deep + L"/./f.txt"), L"\\\\?\\C:\\" + deep + L"\\f.txt");
    EXPECT_EQ(systemPath(L"\\\\server\\share\\" + deep), L"\\\\?\\UNC\\server\\share\\" + deep);
    std::wstring here = currentFolder();
    if (here.back() != L'\\') {
        here += L'\\';
    }
    EXPECT_EQ(systemPath(deep + L"/f.txt"), L"\\\\?\\" + here + deep + L"\\f.txt");
}

// Folders made one in another far past MAX_PATH, a file written at the
// bottom and read back: what the shows' stdout.txt and the capture's
// outputs do in a deep folder.
TEST(SystemPath, ReachesFilesFarPastMaxPath)
{
    std::wstring temporary(MAX_PATH + 1, L'\0');
    temporary.resize(GetTempPathW(static_cast<DWORD>(temporary.size()), &temporary[0]));
    const std::wstring top = temporary + L"glass_entry_test_" + std::to_wstring(GetCurrentProcessId());
    std::vector<std::wstring> folders = {top};
    for (int level = 0; level < 6; ++level) {
        folders.push_back(folders.back() + L"\\" + std::wstring(60, static_cast<wchar_t>(L'a' + level)));
    }
    ASSERT_GT(folders.back().size(), static_cast<std::size_t>(MAX_PATH));
    for (const std::wstring& folder : folders) {
        ASSERT_TRUE(CreateDirectoryW(systemPath(folder).c_str(), nullptr))
            << "could not make " << utf8Of(folder) << ": error " << GetLastError();
    }
    const std::wstring file = systemPath(folders.back() + L"\\stderr.txt");
    const HANDLE written = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(written, INVALID_HANDLE_VALUE) << "error " << GetLastError();
    DWORD count = 0;
    EXPECT_TRUE(WriteFile(written, "line\r\n", 6, &count, nullptr));
    CloseHandle(written);
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    EXPECT_TRUE(GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(data.nFileSizeLow, 6u);
    EXPECT_TRUE(DeleteFileW(file.c_str()));
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        EXPECT_TRUE(RemoveDirectoryW(systemPath(*folder).c_str())) << utf8Of(*folder);
    }
}

} // namespace
