#include "command_line.h"

namespace {

// The C library's isspace() in the "C" locale, which SDL called.
bool isSeparator(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

// \" becomes ", in place, up to the argument's end.
void unescapeQuotes(wchar_t* arg)
{
    wchar_t* last = nullptr;
    while (*arg != L'\0') {
        if (*arg == L'"' && last != nullptr && *last == L'\\') {
            wchar_t* current = arg;
            wchar_t* previous = last;
            while (*current != L'\0') {
                *previous = *current;
                previous = current;
                ++current;
            }
            *previous = L'\0';
        }
        last = arg;
        ++arg;
    }
}

} // namespace

// The walk is SDL's, step for step, on a copy of the line: it ends each
// argument in place and remembers, across arguments, the character before
// the one it looks at, which is what decides whether a " is escaped.
std::vector<std::wstring> splitCommandLine(const std::wstring& line)
{
    std::vector<wchar_t> buffer(line.begin(), line.end());
    buffer.push_back(L'\0');
    std::vector<wchar_t*> args;
    wchar_t* lastp = nullptr;
    std::size_t lastCount = 0;
    for (wchar_t* bufp = buffer.data(); *bufp != L'\0';) {
        while (isSeparator(*bufp)) {
            ++bufp;
        }
        if (*bufp == L'"') {
            ++bufp;
            if (*bufp != L'\0') {
                args.push_back(bufp);
            }
            while (*bufp != L'\0' && (*bufp != L'"' || (lastp != nullptr && *lastp == L'\\'))) {
                lastp = bufp;
                ++bufp;
            }
        } else {
            if (*bufp != L'\0') {
                args.push_back(bufp);
            }
            while (*bufp != L'\0' && !isSeparator(*bufp)) {
                ++bufp;
            }
        }
        if (*bufp != L'\0') {
            *bufp = L'\0';
            ++bufp;
        }
        if (lastCount != args.size()) {
            unescapeQuotes(args[lastCount]);
        }
        lastCount = args.size();
    }
    return std::vector<std::wstring>(args.begin(), args.end());
}
