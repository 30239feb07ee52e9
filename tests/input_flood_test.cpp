// A quit request buried in a flood of input, through the library's own event
// queue, which holds a little over a hundred events and drops the rest. The
// program (main() built here as glassScrollerMain) runs on the real queue;
// the test plays the part of SDL's drivers, which queue an event they read
// from the system only when its type is not ignored and the event filter
// lets it through.
#include "seams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

int glassScrollerMain(int argc, char* argv[]);

namespace {

// Each side of the quit request gets more events than the queue can hold.
constexpr int kFloodRounds = 40;

// How a driver hands over what it read: ignored types and filtered events
// never take a place in the queue; the rest do while there is room.
void arrive(SDL_Event event)
{
    if (SDL_EventState(event.type, SDL_QUERY) != SDL_ENABLE) {
        return;
    }
    const SDL_EventFilter filter = SDL_GetEventFilter();
    if (filter != nullptr && filter(&event) == 0) {
        return;
    }
    SDL_PushEvent(&event);
}

SDL_Event ofType(Uint8 type)
{
    SDL_Event event = {};
    event.type = type;
    return event;
}

// Everything a user or a device may produce that is not a quit request.
std::vector<SDL_Event> noise()
{
    SDL_Event motion = ofType(SDL_MOUSEMOTION);
    motion.motion.x = 400;
    motion.motion.y = 300;
    motion.motion.xrel = 7;
    SDL_Event button = ofType(SDL_MOUSEBUTTONDOWN);
    button.button.button = SDL_BUTTON_LEFT;
    SDL_Event axis = ofType(SDL_JOYAXISMOTION);
    axis.jaxis.value = 12000;
    SDL_Event active = ofType(SDL_ACTIVEEVENT);
    active.active.gain = 1;
    active.active.state = SDL_APPMOUSEFOCUS;
    return {motion,
            motion,
            motion,
            button,
            ofType(SDL_MOUSEBUTTONUP),
            seams::keyDown(SDLK_a),
            seams::keyUp(SDLK_a),
            seams::keyUp(SDLK_ESCAPE),
            axis,
            seams::joyButton(0, 7, true),
            seams::joyButton(0, 8, false),
            ofType(SDL_JOYHATMOTION),
            ofType(SDL_JOYBALLMOTION),
            active,
            ofType(SDL_VIDEOEXPOSE),
            ofType(SDL_VIDEORESIZE),
            ofType(SDL_USEREVENT)};
}

void flood()
{
    const std::vector<SDL_Event> events = noise();
    for (int round = 0; round < kFloodRounds; ++round) {
        for (const SDL_Event& event : events) {
            arrive(event);
        }
    }
}

int runWindowed()
{
    std::string name = "glass_scroller";
    std::string windowed = "w";
    char* argv[] = {name.data(), windowed.data(), nullptr};
    return glassScrollerMain(2, argv);
}

struct QuitCase {
    const char* name;
    SDL_Event request;
};

void PrintTo(const QuitCase& c, std::ostream* out) { *out << c.name; }

class InputFloodTest : public testing::TestWithParam<QuitCase> {
protected:
    void SetUp() override { seams::reset(); }
};

TEST_P(InputFloodTest, AQuitRequestInAFloodEndsTheRunAfterOneMoreFrame)
{
    const QuitCase& c = GetParam();
    int capacity = 0;
    seams::onFlip = [&c, &capacity](int flip) {
        if (flip == 1) {
            // First make sure the flood is more than the queue holds, then empty it again.
            SDL_Event filler = ofType(SDL_MOUSEMOTION);
            while (capacity < 1000 && SDL_PushEvent(&filler) == 0) {
                ++capacity;
            }
            SDL_Event drained;
            while (SDL_PeepEvents(&drained, 1, SDL_GETEVENT, SDL_ALLEVENTS) > 0) {
            }
            flood();
            arrive(c.request);
            flood();
        }
        // A lost request would run for ever; end it plainly, past any count the test accepts.
        if (flip == 20) {
            SDL_Event quit = seams::quitEvent();
            SDL_PushEvent(&quit);
        }
    };
    EXPECT_EQ(0, runWindowed()) << c.name;
    EXPECT_EQ(2, seams::flips) << c.name << ": expected the pass after the flood to be the last";
    const int floodSize = kFloodRounds * static_cast<int>(noise().size());
    EXPECT_LT(capacity, floodSize) << "the queue held " << capacity << " events, the flood on each side has "
                                   << floodSize << ": it would not have overflowed";
}

// A filter that judged keys by type alone would queue every press: more
// presses of other keys than the queue holds, and Escape after them is lost.
TEST(KeyFloodTest, EscapeAfterMoreOtherKeyPressesThanTheQueueHoldsEndsTheRun)
{
    seams::reset();
    const SDLKey others[] = {SDLK_a, SDLK_SPACE, SDLK_RETURN, SDLK_q, SDLK_F1, SDLK_LSHIFT, SDLK_UP};
    constexpr int kPresses = 300;
    seams::onFlip = [&others](int flip) {
        if (flip == 1) {
            for (int i = 0; i < kPresses; ++i) {
                const SDLKey key = others[i % (sizeof others / sizeof others[0])];
                arrive(seams::keyDown(key));
                arrive(seams::keyUp(key));
            }
            arrive(seams::keyDown(SDLK_ESCAPE));
        }
        if (flip == 20) {
            SDL_Event quit = seams::quitEvent();
            SDL_PushEvent(&quit);
        }
    };
    EXPECT_EQ(0, runWindowed());
    EXPECT_EQ(2, seams::flips) << "expected the pass after " << kPresses
                               << " presses of other keys and Escape to be the last";
}

QuitCase escapeWith(SDLMod mod)
{
    return {mod == KMOD_NONE ? "Escape" : "Escape with Shift held", seams::keyDown(SDLK_ESCAPE, mod)};
}

INSTANTIATE_TEST_SUITE_P(EachQuitRequest, InputFloodTest,
                         testing::Values(escapeWith(KMOD_NONE), escapeWith(KMOD_LSHIFT),
                                         QuitCase{"window closed", seams::quitEvent()},
                                         QuitCase{"joystick 1 button 8", seams::joyButton(1, 8, true)}));

} // namespace
