// The program's start-up, frame loop and teardown, run in-process with the
// library calls seen through the seams. main() is built here under the name
// glassScrollerMain.
#include "seams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

// Each test calls the program's main directly under this name, so the seams' recorded state can be
// read once it returns, and its return value stands for the exit status.
int glassScrollerMain(int argc, char* argv[]);

namespace {

// Puts each item in brackets followed by a space, e.g. {"a", "b"} gives "[a] [b] "; used only to
// show the recorded calls in failure messages.
std::string joined(const std::vector<std::string>& list)
{
    std::string text;
    for (const std::string& item : list) {
        text += "[" + item + "] ";
    }
    return text;
}

// Mix_QuerySpec returns nonzero only while the mixer is open, so this tells whether a run left
// audio open; the three values it fills in are thrown away.
bool audioIsOpen()
{
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    return Mix_QuerySpec(&frequency, &format, &channels) != 0;
}

class MainTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The settings below are made after seams::reset(), and tests that run the program twice
        // repeat the reset and feedEvents steps themselves.
        seams::reset();
        // With this on, what the tests push onto seams::events reaches the program's event
        // polling.
        seams::feedEvents = true;
        seams::joysticks = 0; // whatever this machine has plugged in
    }

    // Runs the program with the given arguments; after flip number `at`, the events are queued.
    int run(std::vector<std::string> args, int at, std::vector<SDL_Event> events)
    {
        // The program name goes first, so callers pass only the user's arguments.
        args.insert(args.begin(), "glass_scroller");
        std::vector<char*> argv;
        // args is this function's own copy, and nothing is added to it after this loop, so the
        // char pointers into its strings stay valid for the whole run.
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        // argv ends with a null pointer as C requires; argc at the call leaves it out, hence
        // size() - 1.
        argv.push_back(nullptr);
        // The lambda captures by value because seams::onFlip stays set after run returns. The
        // program sees the events in the pass after flip `at`.
        seams::onFlip = [at, events](int flip) {
            if (flip == at) {
                seams::events.insert(seams::events.end(), events.begin(), events.end());
            }
            // A run that never ends would hang the suite; end it with a plain quit instead.
            if (flip == at + 20) {
                // Flip at + 20 is the backstop: a run whose events do not quit ends in pass at +
                // 21, so it makes at + 21 flips.
                seams::events.push_back(seams::quitEvent());
            }
        };
        return glassScrollerMain(static_cast<int>(argv.size()) - 1, argv.data());
    }

    // A single "w" selects a window.
    int runUntil(int at, std::vector<SDL_Event> events) { return run({"w"}, at, std::move(events)); }

    // Returns lifecycle.size() when the item is absent, so presence is checked against size(), and
    // an absent item compares after every present one in EXPECT_LT.
    static size_t indexOf(const std::string& item)
    {
        const auto found = std::find(seams::lifecycle.begin(), seams::lifecycle.end(), item);
        return static_cast<size_t>(found - seams::lifecycle.begin());
    }
};

// quits says whether the events should end the run; name becomes the test's name and is shown in
// its messages.
struct EventCase {
    const char* name;
    std::vector<SDL_Event> events;
    bool quits;
};

class QuitEventTest : public MainTest, public testing::WithParamInterface<EventCase> {};

TEST_P(QuitEventTest, OnlyQuitRequestsEndTheRunAfterOneMoreFrame)
{
    const EventCase& c = GetParam();
    // Events are queued after flip 3.
    EXPECT_EQ(0, runUntil(3, c.events));
    // Queued after flip 3, seen in pass 4, which is still drawn and flipped.
    EXPECT_EQ(c.quits ? 4 : 3 + 20 + 1, seams::flips) << c.name;
    // Every queued event must have been read, including those behind a quit request.
    EXPECT_TRUE(seams::events.empty()) << "the queue was not drained";
}

INSTANTIATE_TEST_SUITE_P(
    Events, QuitEventTest,
    testing::Values(
        EventCase{"WindowClose", {seams::quitEvent()}, true},
        EventCase{"Escape", {seams::keyDown(SDLK_ESCAPE)}, true},
        EventCase{"EscapeWithModifiers",
                  {seams::keyDown(SDLK_ESCAPE, static_cast<SDLMod>(KMOD_LSHIFT | KMOD_LCTRL | KMOD_LALT))},
                  true},
        EventCase{"JoystickButton8", {seams::joyButton(0, 8, true)}, true},
        EventCase{"JoystickButton8OnAnotherJoystick", {seams::joyButton(3, 8, true)}, true},
        EventCase{"EscapeReleased", {seams::keyUp(SDLK_ESCAPE)}, false},
        EventCase{"AltEnterSwitchesFullScreenOnly", {seams::keyDown(SDLK_RETURN, KMOD_LALT)}, false},
        EventCase{"OtherKey", {seams::keyDown(SDLK_q), seams::keyDown(SDLK_SPACE)}, false},
        EventCase{"JoystickButtons7And9", {seams::joyButton(0, 7, true), seams::joyButton(0, 9, true)}, false},
        EventCase{"JoystickButton8Released", {seams::joyButton(0, 8, false)}, false},
        EventCase{"SeveralRequestsAndMoreBehindThem",
                  {seams::quitEvent(), seams::keyDown(SDLK_a), seams::keyDown(SDLK_ESCAPE),
                   seams::joyButton(1, 8, true), seams::keyUp(SDLK_a)},
                  true}),
    [](const testing::TestParamInfo<EventCase>& info) { return std::string(info.param.name); });

// A request already waiting when the queue is set up (Escape pressed or the
// window closed while the display opened) is taken out with the rest and
// must be put back: the first pass sees it, is drawn, and the run ends.
class EarlyQuitTest : public MainTest, public testing::WithParamInterface<EventCase> {};

TEST_P(EarlyQuitTest, ARequestWaitingAtStartEndsTheRunAfterTheFirstFrame)
{
    const EventCase& c = GetParam();
    // These events are in the queue before the run starts, so they are already waiting when the
    // program sets up its queue.
    seams::events.assign(c.events.begin(), c.events.end());
    // With an empty list, flip 1 adds nothing, and the backstop quit after flip 21 ends a run that
    // does not quit at 22 flips.
    EXPECT_EQ(0, runUntil(1, {}));
    EXPECT_EQ(c.quits ? 1 : 1 + 20 + 1, seams::flips) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Events, EarlyQuitTest,
    testing::Values(EventCase{"WindowClose", {seams::quitEvent()}, true},
                    EventCase{"EscapeBehindOtherInput", {seams::keyDown(SDLK_a), seams::keyDown(SDLK_ESCAPE), seams::keyUp(SDLK_a)}, true},
                    EventCase{"OtherKeysOnly", {seams::keyDown(SDLK_a), seams::keyUp(SDLK_a)}, false}),
    [](const testing::TestParamInfo<EventCase>& info) { return std::string(info.param.name); });

// SIGINT, SIGTERM and SIGHUP (a closed terminal) end the run as a quit request
// does: the frame in hand is finished, everything is shut down, status 0. On
// Windows, SIGINT and SIGBREAK (Ctrl-C and Ctrl-Break), and SIGTERM.
class StopSignalTest : public MainTest, public testing::WithParamInterface<int> {
protected:
#ifdef _WIN32
    void SetUp() override
    {
        MainTest::SetUp();
        // std::signal returns the handler that was in place; it is kept for TearDown while the
        // default is installed for the test.
        saved_ = std::signal(GetParam(), SIG_DFL);
    }
    // The handlers main() leaves in place would outlive the test.
    void TearDown() override { std::signal(GetParam(), saved_); }

private:
    void (*saved_)(int) = SIG_DFL;
#else
    void SetUp() override
    {
        MainTest::SetUp();
        // A null new action only reads the current one into saved_, changing nothing.
        sigaction(GetParam(), nullptr, &saved_);
    }
    // The handlers main() leaves in place would outlive the test.
    void TearDown() override { sigaction(GetParam(), &saved_, nullptr); }

private:
    struct sigaction saved_ = {};
#endif
};

TEST_P(StopSignalTest, EndsTheRunAfterTheFrameInHandWithStatusZero)
{
    const int signalNumber = GetParam();
    // This replaces the onFlip that run() would install; std::raise delivers the signal
    // synchronously inside flip 3's callback, so the program is in the middle of its frame loop.
    seams::onFlip = [signalNumber](int flip) {
        if (flip == 3) {
            std::raise(signalNumber);
        }
        // Backstop: if the signal were ignored, this quit still ends the run, and the flip count
        // then shows the failure.
        if (flip == 3 + 20) {
            seams::events.push_back(seams::quitEvent());
        }
    };
    std::string name = "glass_scroller";
    std::string windowed = "w";
    char* argv[] = {name.data(), windowed.data(), nullptr};
    // Stderr is captured so the test can check that a stop by signal prints nothing.
    testing::internal::CaptureStderr();
    EXPECT_EQ(0, glassScrollerMain(2, argv)) << "signal " << signalNumber;
    EXPECT_EQ("", testing::internal::GetCapturedStderr()) << "signal " << signalNumber;
    // The pass under way when the signal arrives is finished: flip 3 plus one more.
    EXPECT_EQ(4, seams::flips) << "signal " << signalNumber << " raised after flip 3";
    ASSERT_FALSE(seams::lifecycle.empty());
    // Shutdown must finish with SDL_Quit, with the music freed before the audio closes.
    EXPECT_EQ("SDL_Quit", seams::lifecycle.back()) << "signal " << signalNumber << ": got " << joined(seams::lifecycle);
    EXPECT_LT(indexOf("Mix_FreeMusic"), indexOf("Mix_CloseAudio")) << "got " << joined(seams::lifecycle);
}

#ifdef _WIN32
INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest, testing::Values(SIGINT, SIGTERM, SIGBREAK),
                         [](const testing::TestParamInfo<int>& info) {
                             // Test names come from the signal, because numbers differ between
                             // platforms.
                             return std::string(info.param == SIGINT ? "SIGINT" : info.param == SIGTERM ? "SIGTERM"
                                                                                                        : "SIGBREAK");
                         });
#else
INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGINT ? "SIGINT" : info.param == SIGTERM ? "SIGTERM"
                                                                                                        : "SIGHUP");
                         });
#endif

TEST_F(MainTest, EachPassClearsPollsDrawsAndFlips)
{
    // Recording fills seams::calls with the drawing, polling and flipping calls.
    seams::record = true;
    EXPECT_EQ(0, runUntil(2, {seams::quitEvent()}));
    // Cut the record into passes at each flip and look at how a pass starts.
    std::vector<std::vector<seams::Call>> passes(1);
    // Calls made before the first whole-screen fill belong to start-up and are skipped.
    bool started = false;
    for (const seams::Call& call : seams::calls) {
        if (!started) {
            started = call.name == "fill" && call.wholeSurface; // the first clear
            if (!started) {
                continue;
            }
        }
        passes.back().push_back(call);
        if (call.name == "flip") {
            // Each flip closes a pass and opens an empty one for the next calls.
            passes.emplace_back();
        }
    }
    // The last vector holds only what came after the final flip (teardown), so dropping it leaves
    // complete passes only.
    passes.pop_back();
    // A quit queued after flip 2 is seen in pass 3, so there are exactly three passes.
    ASSERT_EQ(3u, passes.size());
    for (const std::vector<seams::Call>& pass : passes) {
        // At least a clear, a poll and a flip; whatever is drawn lies between the poll and the
        // flip.
        ASSERT_GE(pass.size(), 3u);
        EXPECT_EQ("fill", pass[0].name);
        EXPECT_TRUE(pass[0].wholeSurface);
        EXPECT_EQ(0u, pass[0].colour) << "the screen is cleared to black";
        EXPECT_EQ("poll", pass[1].name);
        EXPECT_EQ("flip", pass.back().name);
    }
}

// setenv and unsetenv are POSIX's; the Windows build sets the same default.
#ifndef _WIN32
TEST_F(MainTest, FlipsWaitForTheDisplayUnlessTheUserSaidOtherwise)
{
    constexpr const char* kVsync = "SDL12COMPAT_SYNC_TO_VBLANK";
    // With the variable unset, the program must set it to "1" itself.
    unsetenv(kVsync);
    ASSERT_EQ(0, runUntil(1, {seams::quitEvent()}));
    ASSERT_NE(nullptr, std::getenv(kVsync));
    EXPECT_STREQ("1", std::getenv(kVsync));
    // The fixture's SetUp ran only once, so the second run repeats its reset and feedEvents steps.
    seams::reset();
    seams::feedEvents = true;
    // A value the user set, here "0", must be left as it is.
    setenv(kVsync, "0", 1);
    ASSERT_EQ(0, runUntil(1, {seams::quitEvent()}));
    EXPECT_STREQ("0", std::getenv(kVsync));
    // Unset again so the variable does not reach later tests in this process.
    unsetenv(kVsync);
}
#endif

TEST_F(MainTest, OnlyASingleExactWSelectsAWindow)
{
    const std::string windowed = "flags 1073741825";   // SDL_HWSURFACE | SDL_DOUBLEBUF
    const std::string fullScreen = "flags 3221225473"; // ... | SDL_FULLSCREEN
    struct Case {
        std::vector<std::string> args;
        std::string flags;
    };
    // A window is chosen only by exactly one argument equal to "w"; case, extra characters, an
    // empty argument or a second argument all give full screen.
    const Case cases[] = {{{"w"}, windowed}, {{}, fullScreen}, {{"W"}, fullScreen}, {{"wx"}, fullScreen}, {{""}, fullScreen}, {{"w", "w"}, fullScreen}, {{"x"}, fullScreen}};
    for (const Case& c : cases) {
        seams::reset();
        seams::feedEvents = true;
        ASSERT_EQ(0, run(c.args, 1, {seams::quitEvent()}));
        const std::string mode = "SDL_SetVideoMode 800x600x16 " + c.flags;
        // Not equal to size() means the expected mode call is in the lifecycle.
        EXPECT_NE(seams::lifecycle.size(), indexOf(mode))
            << "arguments " << joined(c.args) << ": expected " << mode << ", got " << joined(seams::lifecycle);
    }
}

TEST_F(MainTest, StartsEverythingInOrderBeforeTheMusicPlays)
{
    ASSERT_EQ(0, run({"w"}, 1, {seams::quitEvent()}));
    // A prefix only: the lifecycle goes on past Mix_PlayMusic with the frames and teardown.
    const std::vector<std::string> expected = {
        "SDL_Init",
        "SDL_SetVideoMode 800x600x16 flags 1073741825",
        "Mix_OpenAudio 22050 32784 2 2048",
        "TTF_Init",
        "Mix_LoadMUS res/zak.dat",
        "TTF_OpenFont res/bigFont.ttf 60",
        "IMG_Load res/glass.dat",
        "SDL_FreeSurface",
        "IMG_Load res/glass2.dat",
        "SDL_FreeSurface",
        "IMG_Load res/glass3.dat",
        "SDL_FreeSurface",
        "Mix_PlayMusic -1",
    };
    // Guards the begin() + expected.size() range used below.
    ASSERT_GE(seams::lifecycle.size(), expected.size());
    EXPECT_EQ(expected, std::vector<std::string>(seams::lifecycle.begin(), seams::lifecycle.begin() + expected.size()))
        << "got " << joined(seams::lifecycle);
}

TEST_F(MainTest, HidesTheMousePointer)
{
    // -1 is neither SDL_ENABLE nor SDL_DISABLE, so a callback that never ran leaves the check
    // failing.
    int shown = -1;
    // The cursor state is read during the frame loop, after start-up is complete; the quit pushed
    // at the first flip ends the run one pass later.
    seams::onFlip = [&](int) {
        shown = SDL_ShowCursor(SDL_QUERY);
        seams::events.push_back(seams::quitEvent());
    };
    std::string name = "glass_scroller";
    // No arguments: the full-screen path is checked too.
    char* argv[] = {name.data(), nullptr};
    ASSERT_EQ(0, glassScrollerMain(1, argv));
    EXPECT_EQ(SDL_DISABLE, shown);
}

TEST_F(MainTest, TeardownFreesTheSceneBeforeTheLibrariesStop)
{
    ASSERT_EQ(0, runUntil(1, {seams::quitEvent()}));
    const std::vector<std::string>& life = seams::lifecycle;
    const size_t musicFreed = indexOf("Mix_FreeMusic");
    const size_t audioClosed = indexOf("Mix_CloseAudio");
    const size_t sdlQuit = indexOf("SDL_Quit");
    ASSERT_LT(sdlQuit, life.size()) << "got " << joined(life);
    EXPECT_LT(musicFreed, audioClosed);
    // Six surfaces of the scene, then the screen handed back by the shutdown.
    const long frees = std::count(life.begin() + musicFreed, life.begin() + audioClosed, "SDL_FreeSurface");
    EXPECT_EQ(7, frees) << "got " << joined(life);
    // Exactly one lifecycle entry lies between closing the audio and SDL_Quit.
    EXPECT_EQ(audioClosed + 2, sdlQuit);
    EXPECT_EQ(sdlQuit + 1, life.size()) << "something ran after SDL_Quit: " << joined(life);
}

// SDL reports joystick buttons only for an opened joystick, so the first one is
// opened at start-up and closed before the libraries stop; without one the
// demo runs all the same.
TEST_F(MainTest, OpensTheFirstJoystickWhenThereIsOneAndClosesItBeforeTheLibrariesStop)
{
    // Zero, one and two joysticks: only the first one is ever opened.
    for (int present : {0, 1, 2}) {
        seams::reset();
        seams::feedEvents = true;
        // Set after reset, which the fixture's SetUp does not repeat within this loop.
        seams::joysticks = present;
        testing::internal::CaptureStderr();
        // Button 8, queued after flip 2, ends the run at 3 flips whether or not a joystick was
        // opened.
        ASSERT_EQ(0, runUntil(2, {seams::joyButton(0, 8, true)})) << present << " joysticks";
        EXPECT_EQ("", testing::internal::GetCapturedStderr()) << present << " joysticks";
        EXPECT_EQ(3, seams::flips) << present << " joysticks";
        const size_t opened = indexOf("SDL_JoystickOpen 0");
        const size_t closed = indexOf("SDL_JoystickClose of the stand-in");
        // The not-found value of indexOf.
        const size_t none = seams::lifecycle.size();
        if (present == 0) {
            EXPECT_EQ(none, opened) << "got " << joined(seams::lifecycle);
            EXPECT_EQ(none, closed) << "got " << joined(seams::lifecycle);
            continue;
        }
        EXPECT_EQ(1, std::count(seams::lifecycle.begin(), seams::lifecycle.end(), "SDL_JoystickOpen 0"))
            << present << " joysticks: expected the first one opened once, got " << joined(seams::lifecycle);
        // The joystick is opened after the libraries start and before the music plays.
        EXPECT_LT(indexOf("TTF_Init"), opened) << "got " << joined(seams::lifecycle);
        EXPECT_LT(opened, indexOf("Mix_PlayMusic -1")) << "got " << joined(seams::lifecycle);
        EXPECT_LT(closed, indexOf("Mix_CloseAudio")) << "got " << joined(seams::lifecycle);
        // The close falls between freeing the music and closing the audio.
        EXPECT_LT(indexOf("Mix_FreeMusic"), closed) << "got " << joined(seams::lifecycle);
    }
}

TEST_F(MainTest, FailedStartReturnsOneAndLoadsNothing)
{
    seams::fail.setVideoMode = true;
    testing::internal::CaptureStderr();
    EXPECT_EQ(1, runUntil(1, {seams::quitEvent()}));
    EXPECT_EQ("injected SDL_SetVideoMode failure\n", testing::internal::GetCapturedStderr());
    // A failed mode set stops start-up before any resource is loaded.
    EXPECT_EQ(seams::lifecycle.size(), indexOf("Mix_LoadMUS res/zak.dat")) << "got " << joined(seams::lifecycle);
    EXPECT_EQ(0, seams::flips);
    // Stops whatever the failed start left running, so the next test begins with SDL stopped.
    SDL_Quit();
}

TEST_F(MainTest, FontsThatWillNotStartEndTheRunWithOneAndTheAudioClosed)
{
    seams::fail.ttfInit = true;
    testing::internal::CaptureStderr();
    EXPECT_EQ(1, runUntil(1, {seams::quitEvent()}));
    EXPECT_EQ("injected TTF_Init failure\n", testing::internal::GetCapturedStderr());
    EXPECT_EQ(seams::lifecycle.size(), indexOf("Mix_LoadMUS res/zak.dat")) << "got " << joined(seams::lifecycle);
    // The audio that opened before the font library failed must be closed again by the time main
    // returns.
    EXPECT_FALSE(audioIsOpen()) << "audio was open when the font library failed; got " << joined(seams::lifecycle);
    EXPECT_EQ(0, seams::flips);
    SDL_Quit();
}

TEST_F(MainTest, MusicThatWillNotStartSaysWhyAndEndsTheRunWithOneBeforeAnyFrame)
{
    seams::fail.playMusic = true;
    seams::record = true;
    testing::internal::CaptureStderr();
    EXPECT_EQ(1, runUntil(1, {seams::quitEvent()}));
    EXPECT_EQ("injected Mix_PlayMusic failure\n", testing::internal::GetCapturedStderr()) << "the mixer's own words, on one line";
    EXPECT_EQ(0, seams::flips);
    // The scene is gone: its six surfaces were freed.
    const long frees = std::count_if(seams::calls.begin(), seams::calls.end(),
                                     [](const seams::Call& call) { return call.name == "free"; });
    // Worked number: three loaded pictures are freed right after conversion, and the six scene
    // surfaces make nine frees in all.
    EXPECT_EQ(3 + 6, frees) << "three loaded pictures freed after conversion, then the scene";
    EXPECT_FALSE(audioIsOpen()) << "the mixer's thread must not outlive the run";
    // Cleanup after the early return; the next test starts with nothing running.
    Mix_CloseAudio();
    TTF_Quit();
    SDL_Quit();
}

} // namespace
