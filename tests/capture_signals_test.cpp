// The capture program's start-up against a SIGINT that comes while SDL
// starts. SDL puts handlers of its own on SIGINT and SIGTERM unless one is
// there already, so the capture must take them before SDL_Init; a signal in
// between must still stop it cleanly (status 130, its one line, nothing
// left behind) rather than end the process or be swallowed by SDL.
// Here main() is renamed captureMain, and SDL_Init raises SIGINT first.
#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

int captureMain(int argc, char* argv[]);

extern "C" int __real_SDL_Init(Uint32 flags);
extern "C" int __wrap_SDL_Init(Uint32 flags)
{
    kill(getpid(), SIGINT); // to the process, as a Ctrl-C comes
    return __real_SDL_Init(flags);
}

namespace {

int runCapture(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    return captureMain(static_cast<int>(args.size()), argv.data());
}

TEST(CaptureSignalsTest, ASigintWhileSdlStartsStopsTheCaptureWithNothingLeft)
{
    char folder[] = "/tmp/capture_signals_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string frames = std::string(folder) + "/frames";
    EXPECT_EXIT(std::exit(runCapture({"glass_capture_en", "--start", "80", "--duration", "1", "--frames", frames})),
                testing::ExitedWithCode(130), "^stopped by SIGINT before the first frame of the span: nothing written\n$");
    EXPECT_FALSE(std::filesystem::exists(frames)) << "the stopped capture left " << frames;
    std::filesystem::remove_all(folder);
}

} // namespace
