/*
 * Stands in for chosen SDL, SDL_mixer, SDL_ttf and SDL_image calls, and two toolkit functions,
 * through the linker's wrap convention: code calling a name reaches its __wrap_ function, which
 * reaches the library through __real_. Each wrapper first checks libraryDepth and, inside a
 * library call, goes straight through. Otherwise it may append to lifecycle, append a Call to
 * calls while record is set, return an injected failure from fail, or substitute the clock, the
 * event queue, the screen depth or the joysticks. That state lives in namespace seams, is set by a
 * test before the code under test runs, and goes back to its defaults through reset().
 */
#include "seams.h"

#include <SDL/SDL_image.h>

extern "C" {
// Only the wrapped names are declared by the library headers, so the originals' __real_ symbols
// are declared here by hand, with C linkage to match the libraries' symbols.
int __real_SDL_Init(Uint32 flags);
SDL_Surface* __real_SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags);
int __real_Mix_OpenAudio(int frequency, Uint16 format, int channels, int chunksize);
int __real_TTF_Init(void);
void __real_SDL_Quit(void);
void __real_TTF_Quit(void);
void __real_Mix_CloseAudio(void);
Uint32 __real_SDL_GetTicks(void);
SDL_Surface* __real_SDL_DisplayFormat(SDL_Surface* surface);
int __real_SDL_LockSurface(SDL_Surface* surface);
void __real_SDL_UnlockSurface(SDL_Surface* surface);
int __real_SDL_UpperBlit(SDL_Surface* src, SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect);
int __real_SDL_FillRect(SDL_Surface* dst, SDL_Rect* dstrect, Uint32 color);
int __real_SDL_Flip(SDL_Surface* screen);
int __real_SDL_PollEvent(SDL_Event* event);
int __real_SDL_PushEvent(SDL_Event* event);
int __real_Mix_PlayMusic(Mix_Music* music, int loops);
Mix_Music* __real_Mix_LoadMUS(const char* file);
void __real_Mix_FreeMusic(Mix_Music* music);
SDL_Surface* __real_SDL_CreateRGBSurface(Uint32 flags, int width, int height, int depth,
                                         Uint32 rmask, Uint32 gmask, Uint32 bmask, Uint32 amask);
void __real_SDL_FreeSurface(SDL_Surface* surface);
SDL_Surface* __real_TTF_RenderText_Solid(TTF_Font* font, const char* text, SDL_Color fg);
SDL_Surface* __real_IMG_Load(const char* file);
TTF_Font* __real_TTF_OpenFont(const char* file, int ptsize);
int __real_SDL_NumJoysticks(void);
SDL_Joystick* __real_SDL_JoystickOpen(int device_index);
void __real_SDL_JoystickClose(SDL_Joystick* joystick);
}

namespace seams {

// Each set flag makes its wrapper set an error message and return the failure value without
// calling the library at all.
Faults fail;
Uint32 initFlags = 0;
// At -1 the library's own joystick count is used; at 0 or more it is the count reported, and
// indices below it open to fakeJoystick.
int joysticks = -1;
// Never read through: SDL_Joystick is opaque, and only the seams see this handle.
static char fakeJoystickStorage;
SDL_Joystick* const fakeJoystick = reinterpret_cast<SDL_Joystick*>(&fakeJoystickStorage);
// At 0 SDL_SetVideoMode gets the depth it was asked for; otherwise the library is asked for this
// depth instead, while lifecycle still shows the requested one.
int grantedDepth = 0;
// While empty, SDL_GetTicks reads the library's real clock.
std::function<Uint32()> clock;
// When true, SDL_PollEvent and SDL_PushEvent use the events queue below and never reach the
// library.
bool feedEvents = false;
std::deque<SDL_Event> events;
// Called after each flip with the running flip count, so the first flip passes 1.
std::function<void(int)> onFlip;
int flips = 0;
int lockCalls = 0;
int unlockCalls = 0;
// Gates only calls; lifecycle entries are appended whether or not this is set.
bool record = false;
std::vector<Call> calls;
std::vector<std::string> lifecycle;

// Puts every settable field back to its definition's value, so a test starts on the real clock,
// the real joysticks and events, no faults and empty records.
void reset()
{
    fail = Faults();
    initFlags = 0;
    joysticks = -1;
    grantedDepth = 0;
    clock = nullptr;
    feedEvents = false;
    events.clear();
    onFlip = nullptr;
    flips = 0;
    lockCalls = 0;
    unlockCalls = 0;
    record = false;
    calls.clear();
    lifecycle.clear();
}

// The lambda copies ticks, so setTicks(6) makes every reading 6 until clock is replaced or reset.
void setTicks(Uint32 ticks)
{
    clock = [ticks] { return ticks; };
}

// Zero-initialising leaves every field not set here, the unicode value among them, at 0; the type
// is written both to the union's common type and to the key member's.
SDL_Event keyDown(SDLKey key, SDLMod mod)
{
    SDL_Event event = {};
    event.type = SDL_KEYDOWN;
    event.key.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key;
    event.key.keysym.mod = mod;
    return event;
}

SDL_Event keyUp(SDLKey key)
{
    SDL_Event event = {};
    event.type = SDL_KEYUP;
    event.key.type = SDL_KEYUP;
    event.key.state = SDL_RELEASED;
    event.key.keysym.sym = key;
    return event;
}

SDL_Event quitEvent()
{
    SDL_Event event = {};
    event.type = SDL_QUIT;
    return event;
}

// The button type and state both follow pressed, so one helper builds either half of a press.
SDL_Event joyButton(Uint8 which, Uint8 button, bool pressed)
{
    SDL_Event event = {};
    event.type = pressed ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    event.jbutton.type = event.type;
    event.jbutton.which = which;
    event.jbutton.button = button;
    event.jbutton.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    return event;
}

} // namespace seams

using namespace seams;

namespace {

// Keeps only the name and surfaces; the rectangles and colour stay at Call's defaults.
void note(const char* name, SDL_Surface* src = nullptr, SDL_Surface* dst = nullptr)
{
    if (record) {
        Call call;
        call.name = name;
        call.src = src;
        call.dst = dst;
        calls.push_back(call);
    }
}

// Calls a library function as the library: with the libraries linked in
// statically (Windows), their calls to each other pass the seams too, where a
// shared library's never do; inside this they go straight through.
thread_local int libraryDepth = 0;

// Inside raises libraryDepth for exactly the length of the call, so any wrapped function the
// library calls meanwhile passes straight to __real_ unrecorded.
template <typename Function, typename... Args>
auto asLibrary(Function function, Args... args)
{
    struct Inside {
        Inside() { ++libraryDepth; }
        ~Inside() { --libraryDepth; }
    } inside;
    return function(args...);
}

} // namespace

bool seams::insideLibrary() { return libraryDepth > 0; }

extern "C" {

// The lifecycle entry and the flags come before the fault check, so a test sees the attempt even
// when it is made to fail.
int __wrap_SDL_Init(Uint32 flags)
{
    if (insideLibrary()) {
        return __real_SDL_Init(flags);
    }
    lifecycle.push_back("SDL_Init");
    initFlags = flags;
    if (fail.sdlInit) {
        SDL_SetError("injected SDL_Init failure");
        return -1;
    }
    return asLibrary(__real_SDL_Init, flags);
}

SDL_Surface* __wrap_SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags)
{
    if (insideLibrary()) {
        return __real_SDL_SetVideoMode(width, height, bpp, flags);
    }
    lifecycle.push_back("SDL_SetVideoMode " + std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(bpp) + " flags " + std::to_string(flags));
    if (fail.setVideoMode) {
        SDL_SetError("injected SDL_SetVideoMode failure");
        return nullptr;
    }
    // The lifecycle entry above keeps the requested depth, so a test can tell what was asked from
    // what grantedDepth made the library provide.
    return asLibrary(__real_SDL_SetVideoMode, width, height, grantedDepth != 0 ? grantedDepth : bpp, flags);
}

int __wrap_Mix_OpenAudio(int frequency, Uint16 format, int channels, int chunksize)
{
    if (insideLibrary()) {
        return __real_Mix_OpenAudio(frequency, format, channels, chunksize);
    }
    lifecycle.push_back("Mix_OpenAudio " + std::to_string(frequency) + " " + std::to_string(format) + " " + std::to_string(channels) + " " + std::to_string(chunksize));
    if (fail.openAudio) {
        SDL_SetError("injected Mix_OpenAudio failure");
        return -1;
    }
    return asLibrary(__real_Mix_OpenAudio, frequency, format, channels, chunksize);
}

int __wrap_TTF_Init(void)
{
    if (insideLibrary()) {
        return __real_TTF_Init();
    }
    lifecycle.push_back("TTF_Init");
    if (fail.ttfInit) {
        SDL_SetError("injected TTF_Init failure");
        return -1;
    }
    return asLibrary(__real_TTF_Init);
}

void __wrap_SDL_Quit(void)
{
    if (insideLibrary()) {
        __real_SDL_Quit();
        return;
    }
    lifecycle.push_back("SDL_Quit");
    note("SDL_Quit");
    asLibrary(__real_SDL_Quit);
}

void __wrap_TTF_Quit(void)
{
    if (insideLibrary()) {
        __real_TTF_Quit();
        return;
    }
    lifecycle.push_back("TTF_Quit");
    asLibrary(__real_TTF_Quit);
}

void __wrap_Mix_CloseAudio(void)
{
    if (insideLibrary()) {
        __real_Mix_CloseAudio();
        return;
    }
    lifecycle.push_back("Mix_CloseAudio");
    asLibrary(__real_Mix_CloseAudio);
}

Uint32 __wrap_SDL_GetTicks(void)
{
    if (insideLibrary()) {
        return __real_SDL_GetTicks();
    }
    // With setTicks(100000) every reading outside library calls returns 100000; without a clock
    // the real tick count is taken as the library.
    return clock ? clock() : asLibrary(__real_SDL_GetTicks);
}

SDL_Surface* __wrap_SDL_DisplayFormat(SDL_Surface* surface)
{
    if (insideLibrary()) {
        return __real_SDL_DisplayFormat(surface);
    }
    if (fail.displayFormat) {
        SDL_SetError("injected SDL_DisplayFormat failure");
        return nullptr;
    }
    return asLibrary(__real_SDL_DisplayFormat, surface);
}

int __wrap_SDL_LockSurface(SDL_Surface* surface)
{
    if (insideLibrary()) {
        return __real_SDL_LockSurface(surface);
    }
    // The counter and the record are updated before the fault check, so a failed lock still
    // counts, and unlockCalls can be compared with it.
    ++lockCalls;
    note("lock", surface);
    if (fail.lock) {
        SDL_SetError("injected lock failure");
        return -1;
    }
    return asLibrary(__real_SDL_LockSurface, surface);
}

void __wrap_SDL_UnlockSurface(SDL_Surface* surface)
{
    if (insideLibrary()) {
        __real_SDL_UnlockSurface(surface);
        return;
    }
    ++unlockCalls;
    note("unlock", surface);
    asLibrary(__real_SDL_UnlockSurface, surface);
}

// The rectangles are copied before the real blit, since SDL 1.2 writes the clipped area back into
// dstrect; a pane asked for at x -170 is therefore recorded at -170, not where clipping leaves it.
int __wrap_SDL_UpperBlit(SDL_Surface* src, SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect)
{
    if (insideLibrary()) {
        return __real_SDL_UpperBlit(src, srcrect, dst, dstrect);
    }
    if (record) {
        Call call;
        call.name = "blit";
        call.src = src;
        call.dst = dst;
        // Tells a whole-surface blit from one cut by a source rectangle, since srcRect alone
        // cannot show the difference.
        call.hasSrcRect = srcrect != nullptr;
        if (srcrect != nullptr) {
            call.srcRect = *srcrect;
        }
        if (dstrect != nullptr) {
            call.dstRect = *dstrect;
        }
        calls.push_back(call);
    }
    return asLibrary(__real_SDL_UpperBlit, src, srcrect, dst, dstrect);
}

int __wrap_SDL_FillRect(SDL_Surface* dst, SDL_Rect* dstrect, Uint32 color)
{
    if (insideLibrary()) {
        return __real_SDL_FillRect(dst, dstrect, color);
    }
    if (record) {
        Call call;
        call.name = "fill";
        call.dst = dst;
        call.colour = color;
        // A null rectangle means the whole surface; dstRect is then left at its default.
        call.wholeSurface = dstrect == nullptr;
        if (dstrect != nullptr) {
            call.dstRect = *dstrect;
        }
        calls.push_back(call);
    }
    return asLibrary(__real_SDL_FillRect, dst, dstrect, color);
}

// The toolkit's blitDirect and fillDirect stand where SDL's blit and fill
// stood, so they go into the record under the same names; what they hand on
// to SDL does not. They are C++ functions: the linker knows them by these symbols.
void __real__Z10blitDirectiiP11SDL_SurfaceS0_(int x, int y, SDL_Surface* src, SDL_Surface* dst);
void __real__Z10fillDirectP11SDL_SurfaceP8SDL_Rectj(SDL_Surface* dst, SDL_Rect* area, Uint32 pixel);

// The position goes into dstRect with zero width and height; the SDL calls made inside the real
// function run as the library and are not recorded.
void __wrap__Z10blitDirectiiP11SDL_SurfaceS0_(int x, int y, SDL_Surface* src, SDL_Surface* dst)
{
    if (!insideLibrary() && record) {
        Call call;
        call.name = "blit";
        call.src = src;
        call.dst = dst;
        call.dstRect = {static_cast<Sint16>(x), static_cast<Sint16>(y), 0, 0};
        calls.push_back(call);
    }
    asLibrary(__real__Z10blitDirectiiP11SDL_SurfaceS0_, x, y, src, dst);
}

// Recorded like SDL_FillRect above, so the tests' descriptions of fills need not know which of the
// two drew.
void __wrap__Z10fillDirectP11SDL_SurfaceP8SDL_Rectj(SDL_Surface* dst, SDL_Rect* area, Uint32 pixel)
{
    if (!insideLibrary() && record) {
        Call call;
        call.name = "fill";
        call.dst = dst;
        call.colour = pixel;
        call.wholeSurface = area == nullptr;
        if (area != nullptr) {
            call.dstRect = *area;
        }
        calls.push_back(call);
    }
    asLibrary(__real__Z10fillDirectP11SDL_SurfaceP8SDL_Rectj, dst, area, pixel);
}

// onFlip runs after the real flip and the count, so a handler that stops a loop on its nth flip
// sees that flip already on screen.
int __wrap_SDL_Flip(SDL_Surface* screen)
{
    if (insideLibrary()) {
        return __real_SDL_Flip(screen);
    }
    note("flip", nullptr, screen);
    const int result = asLibrary(__real_SDL_Flip, screen);
    ++flips;
    if (onFlip) {
        onFlip(flips);
    }
    return result;
}

int __wrap_SDL_PollEvent(SDL_Event* event)
{
    if (insideLibrary()) {
        return __real_SDL_PollEvent(event);
    }
    if (!feedEvents) {
        return asLibrary(__real_SDL_PollEvent, event);
    }
    note("poll");
    // An empty queue answers as SDL does when no event is pending, so a loop polling it ends its
    // frame.
    if (events.empty()) {
        return 0;
    }
    if (event != nullptr) {
        *event = events.front();
    }
    events.pop_front();
    return 1;
}

int __wrap_SDL_PushEvent(SDL_Event* event)
{
    if (insideLibrary()) {
        return __real_SDL_PushEvent(event);
    }
    if (!feedEvents) {
        return asLibrary(__real_SDL_PushEvent, event);
    }
    note("push");
    // The event is copied into the queue, so the caller's may go out of scope; 0 is what SDL 1.2
    // returns on success.
    events.push_back(*event);
    return 0;
}

int __wrap_Mix_PlayMusic(Mix_Music* music, int loops)
{
    if (insideLibrary()) {
        return __real_Mix_PlayMusic(music, loops);
    }
    lifecycle.push_back("Mix_PlayMusic " + std::to_string(loops));
    if (fail.playMusic) {
        Mix_SetError("injected Mix_PlayMusic failure");
        return -1;
    }
    return asLibrary(__real_Mix_PlayMusic, music, loops);
}

Mix_Music* __wrap_Mix_LoadMUS(const char* file)
{
    if (insideLibrary()) {
        return __real_Mix_LoadMUS(file);
    }
    lifecycle.push_back(std::string("Mix_LoadMUS ") + file);
    return asLibrary(__real_Mix_LoadMUS, file);
}

void __wrap_Mix_FreeMusic(Mix_Music* music)
{
    if (insideLibrary()) {
        __real_Mix_FreeMusic(music);
        return;
    }
    lifecycle.push_back("Mix_FreeMusic");
    asLibrary(__real_Mix_FreeMusic, music);
}

SDL_Surface* __wrap_SDL_CreateRGBSurface(Uint32 flags, int width, int height, int depth,
                                         Uint32 rmask, Uint32 gmask, Uint32 bmask, Uint32 amask)
{
    if (insideLibrary()) {
        return __real_SDL_CreateRGBSurface(flags, width, height, depth, rmask, gmask, bmask, amask);
    }
    // An injected failure returns before note, so no create is recorded for a surface that was
    // never made.
    if (fail.createSurface) {
        SDL_SetError("injected SDL_CreateRGBSurface failure");
        return nullptr;
    }
    SDL_Surface* made = asLibrary(__real_SDL_CreateRGBSurface, flags, width, height, depth, rmask, gmask, bmask, amask);
    // Noted after the call, so the record holds the new surface; tests find the work surface as
    // the first create.
    note("create", made);
    return made;
}

void __wrap_SDL_FreeSurface(SDL_Surface* surface)
{
    if (insideLibrary()) {
        __real_SDL_FreeSurface(surface);
        return;
    }
    // Null frees reach calls but not lifecycle, so lifecycle counts only real surfaces freed.
    note("free", surface);
    if (surface != nullptr) {
        lifecycle.push_back("SDL_FreeSurface");
    }
    asLibrary(__real_SDL_FreeSurface, surface);
}

SDL_Surface* __wrap_TTF_RenderText_Solid(TTF_Font* font, const char* text, SDL_Color fg)
{
    if (insideLibrary()) {
        return __real_TTF_RenderText_Solid(font, text, fg);
    }
    SDL_Surface* made = asLibrary(__real_TTF_RenderText_Solid, font, text, fg);
    // Noted after rendering, so the record holds the text's surface; the scene tests take the
    // first two as its two texts.
    note("render", made);
    return made;
}

SDL_Surface* __wrap_IMG_Load(const char* file)
{
    if (insideLibrary()) {
        return __real_IMG_Load(file);
    }
    lifecycle.push_back(std::string("IMG_Load ") + file);
    return asLibrary(__real_IMG_Load, file);
}

TTF_Font* __wrap_TTF_OpenFont(const char* file, int ptsize)
{
    if (insideLibrary()) {
        return __real_TTF_OpenFont(file, ptsize);
    }
    lifecycle.push_back(std::string("TTF_OpenFont ") + file + " " + std::to_string(ptsize));
    return asLibrary(__real_TTF_OpenFont, file, ptsize);
}

int __wrap_SDL_NumJoysticks(void)
{
    if (insideLibrary()) {
        return __real_SDL_NumJoysticks();
    }
    // joysticks, once 0 or more, replaces the library's count here and in SDL_JoystickOpen.
    return joysticks >= 0 ? joysticks : asLibrary(__real_SDL_NumJoysticks);
}

SDL_Joystick* __wrap_SDL_JoystickOpen(int device_index)
{
    if (insideLibrary()) {
        return __real_SDL_JoystickOpen(device_index);
    }
    lifecycle.push_back("SDL_JoystickOpen " + std::to_string(device_index));
    if (joysticks >= 0) {
        // With joysticks at 1, index 0 opens fakeJoystick and index 1 gives null, as a failed open
        // does.
        return device_index < joysticks ? fakeJoystick : nullptr;
    }
    return asLibrary(__real_SDL_JoystickOpen, device_index);
}

void __wrap_SDL_JoystickClose(SDL_Joystick* joystick)
{
    if (insideLibrary()) {
        __real_SDL_JoystickClose(joystick);
        return;
    }
    lifecycle.push_back(joystick == fakeJoystick ? "SDL_JoystickClose of the stand-in" : "SDL_JoystickClose");
    // fakeJoystick is not a library handle, so its close is logged but never passed to the
    // library.
    if (joystick != fakeJoystick) {
        asLibrary(__real_SDL_JoystickClose, joystick);
    }
}

} // extern "C"
