// A stand-in for the ffmpeg program, for testing the capture's --video where
// no real ffmpeg is at hand (Debian has none for Windows), built for both
// systems. It writes its arguments, one a line, to the file
// GLASS_FAKE_FFMPEG_LOG names, reads each input given as "-i pipe:N" to its
// end on a thread of its own (as ffmpeg takes both while the capture writes
// both), adds a line "input K: BYTES" for each, writes the output file (its
// last argument) and ends with status 0.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#ifdef _WIN32
#include <io.h>
#define read _read
#else
#include <unistd.h>
#endif

int main(int argc, char* argv[])
{
    const char* logPath = std::getenv("GLASS_FAKE_FFMPEG_LOG");
    if (logPath == nullptr || argc < 2) {
        std::fputs("fake ffmpeg: set GLASS_FAKE_FFMPEG_LOG and give arguments\n", stderr);
        return 2;
    }
    std::vector<int> inputs;
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string arg = argv[i];
        const std::string next = argv[i + 1];
        if (arg == "-i" && next.rfind("pipe:", 0) == 0) {
            inputs.push_back(std::atoi(next.c_str() + 5));
        }
    }
    std::vector<long long> counts(inputs.size(), 0);
    std::vector<bool> readable(inputs.size(), true);
    std::vector<std::thread> readers;
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        readers.emplace_back([&, k] {
            char buffer[65536];
            int got;
            while ((got = static_cast<int>(read(inputs[k], buffer, sizeof buffer))) > 0) {
                counts[k] += got;
            }
            readable[k] = got == 0;
        });
    }
    for (std::thread& reader : readers) {
        reader.join();
    }
    std::ofstream log(logPath, std::ios::binary);
    for (int i = 1; i < argc; ++i) {
        log << argv[i] << "\n";
    }
    for (std::size_t k = 0; k < counts.size(); ++k) {
        log << "input " << k << ": " << counts[k] << (readable[k] ? "" : " (then a read failed)") << "\n";
    }
    std::ofstream(argv[argc - 1], std::ios::binary) << "not a video\n";
    return 0;
}
