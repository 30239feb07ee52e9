// Start-up, shutdown, messages, loaders, blits and fills.
#include "fatal_exit.h"
#include "program_folder.h"
#include "toolkit.h"

#include <SDL/SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// The process-wide record. The geometry is what the caller asked for, kept
// even when the library grants something else, so that code sizing itself
// from it behaves the same on every display.
struct MediaState {
    SDL_Surface* screen;
    int width;
    int height;
    int depth;
    int userValue;
};

MediaState state;

constexpr int kAudioRate = 22050;
constexpr Uint16 kAudioFormat = AUDIO_S16LSB;
constexpr int kAudioChannels = 2;
constexpr int kAudioChunkSize = 2048;

const char* const kMenuDirectory = "/usr/gp2x";
const char* const kMenuProgram = "/usr/gp2x/gp2xmenu";

// Where an installed copy keeps its data: set by the build, empty for none.
#ifdef GLASS_INSTALLED_DATA_FOLDER
const char* const kInstalledDataFolder = GLASS_INSTALLED_DATA_FOLDER;
#else
const char* const kInstalledDataFolder = "";
#endif

// SDL_Rect keeps only the low 16 bits of each value; the conversions wrap
// rather than clamp, which is what lets an ever-growing scroll position
// come round again.
SDL_Rect makeRect(int x, int y, int w, int h)
{
    SDL_Rect rect;
    rect.x = static_cast<Sint16>(x);
    rect.y = static_cast<Sint16>(y);
    rect.w = static_cast<Uint16>(w);
    rect.h = static_cast<Uint16>(h);
    return rect;
}

bool isReadable(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    std::fclose(file);
    return true;
}

bool isAbsolute(const std::string& path)
{
    // A drive letter or a leading separator, as Windows writes them, too.
    return !path.empty() && (path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':'));
}

bool reportLibraryError()
{
    printError(SDL_GetError());
    return false;
}

// Loads and converts to the display format; the loaded original is no longer needed either way.
SDL_Surface* loadConverted(const std::string& path)
{
    SDL_Surface* loaded = IMG_Load(findDataFile(path).c_str());
    // A palette picture without its palette cannot be converted: some
    // builds of SDL_image make one from a BMP that claims, say, 12292 bits
    // a pixel (SDL keeps only the low 8 of them).
    if (loaded != nullptr && loaded->format->BitsPerPixel <= 8 && loaded->format->palette == nullptr) {
        SDL_FreeSurface(loaded);
        loaded = nullptr;
    }
    if (loaded == nullptr) {
        exitOnFatalError("Image load error!  File: " + path);
    }
    SDL_Surface* converted = SDL_DisplayFormat(loaded);
    SDL_FreeSurface(loaded);
    return converted;
}

} // namespace

bool initMedia(const std::string& caption, int width, int height, int depth, int userValue,
               Uint32 videoFlags)
{
    state.width = width;
    state.height = height;
    state.depth = depth;
    state.userValue = userValue;

    if (SDL_Init(SDL_INIT_EVERYTHING) == -1) {
        return reportLibraryError();
    }
    state.screen = SDL_SetVideoMode(width, height, depth, videoFlags);
    if (state.screen == nullptr) {
        return reportLibraryError();
    }
    // The mixer and the font library report through SDL's error text.
    if (Mix_OpenAudio(kAudioRate, kAudioFormat, kAudioChannels, kAudioChunkSize) == -1) {
        return reportLibraryError();
    }
    if (TTF_Init() == -1) {
        return reportLibraryError();
    }
    SDL_WM_SetCaption(caption.c_str(), nullptr);
    return true;
}

SDL_Surface* getScreen() { return state.screen; }
int getScreenWidth() { return state.width; }
int getScreenHeight() { return state.height; }
int getScreenDepth() { return state.depth; }
int getUserValue() { return state.userValue; }

void shutdownMedia()
{
    SDL_FreeSurface(state.screen);
    Mix_CloseAudio();
    TTF_Quit();
    SDL_Quit();
}

void shutdownToMenu()
{
    shutdownMedia();
    // On anything but the handheld both calls fail, silently, and the caller
    // carries on with the libraries stopped.
    const int ignored = chdir(kMenuDirectory);
    static_cast<void>(ignored);
    execl(kMenuProgram, kMenuProgram, static_cast<char*>(nullptr));
}

void exitOnFatalError(const std::string& line)
{
    printError(line);
    // Left open, the mixer's audio thread runs on while the process tears
    // itself down, and under sdl12-compat it now and then dies there: a
    // segmentation fault in place of a clean status 1.
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    while (Mix_QuerySpec(&frequency, &format, &channels) != 0) {
        Mix_CloseAudio();
    }
    std::exit(1);
}

void printLine(const std::string& text) { std::fprintf(stdout, "%s\n", text.c_str()); }
void printError(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

SDL_Joystick* openJoystick()
{
    if (SDL_NumJoysticks() <= 0) {
        return nullptr;
    }
    SDL_Joystick* joystick = SDL_JoystickOpen(0);
    if (joystick == nullptr) {
        exitOnFatalError("Couldn't open joystick");
    }
    return joystick;
}

std::string findDataFile(const std::string& path)
{
    if (isAbsolute(path) || isReadable(path)) {
        return path;
    }
    const std::string besideProgram = programFolder();
    if (besideProgram.empty()) {
        return path;
    }
    const std::string beside = besideProgram + "/" + path;
    if (isReadable(beside)) {
        return beside;
    }
    // A relative installed folder is taken from the program's folder, so the
    // same binaries serve an unpacked archive and /usr/games with its data
    // in /usr/share/games.
    const std::string installed = kInstalledDataFolder;
    if (installed.empty()) {
        return path;
    }
    const std::string inInstalled = (isAbsolute(installed) ? installed : besideProgram + "/" + installed) + "/" + path;
    return isReadable(inInstalled) ? inInstalled : path;
}

TTF_Font* loadFont(const std::string& path, int pointSize)
{
    TTF_Font* font = TTF_OpenFont(findDataFile(path).c_str(), pointSize);
    if (font == nullptr) {
        exitOnFatalError("Font load failed! : " + path);
    }
    return font;
}

Mix_Chunk* loadSound(const std::string& path)
{
    // The mixer closes the stream itself; a file that cannot be opened fails like one that cannot be decoded.
    Mix_Chunk* sound = Mix_LoadWAV_RW(SDL_RWFromFile(findDataFile(path).c_str(), "rb"), 1);
    if (sound == nullptr) {
        exitOnFatalError("Soundfx load error! File: " + path);
    }
    return sound;
}

Mix_Music* loadMusic(const std::string& path)
{
    Mix_Music* music = Mix_LoadMUS(findDataFile(path).c_str());
    if (music == nullptr) {
        exitOnFatalError("Music load error! File: " + path);
    }
    return music;
}

SDL_Surface* loadImage(std::string path) { return loadConverted(path); }

SDL_Surface* loadKeyedImage(const std::string& path, int r, int g, int b)
{
    SDL_Surface* image = loadConverted(path);
    if (image == nullptr) {
        printError("Image optimization error! File: " + path);
        return nullptr;
    }
    // Map after the conversion: the key must match pixels in the display's format.
    const Uint32 key = SDL_MapRGB(image->format, static_cast<Uint8>(r), static_cast<Uint8>(g),
                                  static_cast<Uint8>(b));
    SDL_SetColorKey(image, SDL_SRCCOLORKEY | SDL_RLEACCEL, key);
    return image;
}

void blitPart(int x, int y, SDL_Surface* src, SDL_Surface* dst, SDL_Rect* srcRect)
{
    // Only the position is read; SDL writes the clipped size back into the rectangle.
    SDL_Rect where = makeRect(x, y, 0, 0);
    SDL_UpperBlit(src, srcRect, dst, &where);
}

void blit(int x, int y, SDL_Surface* src, SDL_Surface* dst) { blitPart(x, y, src, dst, nullptr); }

void blitFree(int x, int y, SDL_Surface* src, SDL_Surface* dst)
{
    blitPart(x, y, src, dst, nullptr);
    SDL_FreeSurface(src);
}

void blitPartFree(int x, int y, SDL_Surface* src, SDL_Surface* dst, SDL_Rect* srcRect)
{
    blitPart(x, y, src, dst, srcRect);
    SDL_FreeSurface(src);
}

void fillRect(SDL_Surface* dst, int x, int y, int w, int h, int r, int g, int b)
{
    SDL_Rect area = makeRect(x, y, w, h);
    const Uint32 colour = SDL_MapRGB(dst->format, static_cast<Uint8>(r), static_cast<Uint8>(g),
                                     static_cast<Uint8>(b));
    SDL_FillRect(dst, &area, colour);
}

void setAlpha(SDL_Surface* surface, int alpha)
{
    SDL_SetAlpha(surface, SDL_SRCALPHA | SDL_RLEACCEL, static_cast<Uint8>(alpha));
}
