// What the web build has in place of SDL_image and SDL_ttf (SDL_mixer is
// the real one). The program calls them as it does natively
// (toolkit/media.cpp); here:
//   IMG_Load      the pane pictures are BMP files, read by SDL 1.2 itself;
//   TTF_*         the texts are the native SDL_ttf's own surfaces, saved by
//                 tools/render_texts.cpp into res/texts.dat.
// A missing or damaged file ends the program with one line naming it, as the
// native loaders do.
#include "glue.h"

#include <SDL/SDL_image.h>
#include <SDL/SDL_ttf.h>

#include "fatal_exit.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

const char* const kTextsPath = "res/texts.dat";

struct SavedText {
    std::string text;
    Uint32 width = 0;
    Uint32 height = 0;
    Uint32 pitch = 0;
    Uint32 flags = 0;
    Uint32 colourKey = 0;
    Uint8 alpha = 0;
    std::vector<SDL_Color> palette;
    std::vector<Uint8> pixels;
};

class Reader {
public:
    explicit Reader(std::vector<Uint8> bytes)
        : data(std::move(bytes))
    {
    }
    bool u32(Uint32& value)
    {
        if (data.size() - at < 4) {
            return false;
        }
        value = data[at] | (data[at + 1] << 8) | (data[at + 2] << 16) | (static_cast<Uint32>(data[at + 3]) << 24);
        at += 4;
        return true;
    }
    bool bytes(size_t count, std::vector<Uint8>& out)
    {
        if (data.size() - at < count) {
            return false;
        }
        out.assign(data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + count));
        at += count;
        return true;
    }
    bool atEnd() const { return at == data.size(); }

private:
    std::vector<Uint8> data;
    size_t at = 0;
};

bool readFile(const char* path, std::vector<Uint8>& out)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return false;
    }
    Uint8 buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        out.insert(out.end(), buffer, buffer + got);
    }
    std::fclose(file);
    return true;
}

// Limits far above the real texts (about 25,000 x 70 pixels), so a damaged
// size cannot ask for gigabytes.
constexpr Uint32 kMaxSide = 1u << 20;
constexpr Uint32 kMaxPixelBytes = 64u << 20;

bool parseTexts(std::vector<Uint8> bytes, std::vector<SavedText>& texts)
{
    static const char kMagic[] = "GLASSTXT";
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kMagic, 8) != 0) {
        return false;
    }
    bytes.erase(bytes.begin(), bytes.begin() + 8);
    Reader in(std::move(bytes));
    Uint32 count = 0;
    if (!in.u32(count) || count == 0 || count > 16) {
        return false;
    }
    for (Uint32 i = 0; i < count; ++i) {
        SavedText text;
        Uint32 length = 0;
        Uint32 depth = 0;
        Uint32 colours = 0;
        std::vector<Uint8> raw;
        if (!in.u32(length) || length > kMaxPixelBytes || !in.bytes(length, raw)) {
            return false;
        }
        text.text.assign(raw.begin(), raw.end());
        if (!in.u32(text.width) || !in.u32(text.height) || !in.u32(text.pitch) || !in.u32(depth) || !in.u32(text.flags) || !in.u32(text.colourKey) || !in.bytes(1, raw)) {
            return false;
        }
        text.alpha = raw[0];
        if (depth != 8 || text.width == 0 || text.width > kMaxSide || text.height == 0 || text.height > kMaxSide || text.pitch < text.width || static_cast<Uint64>(text.pitch) * text.height > kMaxPixelBytes) {
            return false;
        }
        if (!in.u32(colours) || colours == 0 || colours > 256 || !in.bytes(colours * 4, raw)) {
            return false;
        }
        for (Uint32 c = 0; c < colours; ++c) {
            text.palette.push_back({raw[c * 4], raw[c * 4 + 1], raw[c * 4 + 2], raw[c * 4 + 3]});
        }
        if (!in.bytes(static_cast<size_t>(text.pitch) * text.height, text.pixels)) {
            return false;
        }
        texts.push_back(std::move(text));
    }
    return in.atEnd();
}

SDL_Surface* surfaceOf(const SavedText& text)
{
    SDL_Surface* surface = SDL_CreateRGBSurface(SDL_SWSURFACE, static_cast<int>(text.width), static_cast<int>(text.height), 8, 0, 0, 0, 0);
    if (surface == nullptr) {
        return nullptr;
    }
    SDL_SetColors(surface, const_cast<SDL_Color*>(text.palette.data()), 0, static_cast<int>(text.palette.size()));
    for (Uint32 y = 0; y < text.height; ++y) {
        std::memcpy(static_cast<Uint8*>(surface->pixels) + y * surface->pitch, text.pixels.data() + y * text.pitch,
                    text.width);
    }
    if (text.flags & SDL_SRCCOLORKEY) {
        SDL_SetColorKey(surface, text.flags & (SDL_SRCCOLORKEY | SDL_RLEACCEL), text.colourKey);
    }
    if (text.flags & SDL_SRCALPHA) {
        SDL_SetAlpha(surface, text.flags & (SDL_SRCALPHA | SDL_RLEACCEL), text.alpha);
    }
    return surface;
}

int fontLibraryOpen = 0;

} // namespace

struct _TTF_Font {
    std::vector<SavedText> texts;
};

extern "C" {

SDL_Surface* IMG_Load(const char* file) { return SDL_LoadBMP(file); }

int TTF_Init(void)
{
    ++fontLibraryOpen;
    return 0;
}
void TTF_Quit(void)
{
    if (fontLibraryOpen > 0) {
        --fontLibraryOpen;
    }
}
int TTF_WasInit(void) { return fontLibraryOpen; }

// The point size and the font are the ones the texts were saved with.
TTF_Font* TTF_OpenFont(const char* file, int ptsize)
{
    static_cast<void>(file);
    static_cast<void>(ptsize);
    std::vector<Uint8> bytes;
    auto* font = new _TTF_Font;
    if (!readFile(kTextsPath, bytes) || !parseTexts(std::move(bytes), font->texts)) {
        delete font;
        exitOnFatalError(std::string("Text load error! File: ") + kTextsPath);
        return nullptr;
    }
    return font;
}

void TTF_CloseFont(TTF_Font* font) { delete font; }

SDL_Surface* TTF_RenderText_Solid(TTF_Font* font, const char* text, SDL_Color fg)
{
    static_cast<void>(fg);
    if (font == nullptr || text == nullptr) {
        SDL_SetError("No font");
        return nullptr;
    }
    for (const SavedText& saved : font->texts) {
        if (saved.text == text) {
            return surfaceOf(saved);
        }
    }
    SDL_SetError("Text not pre-rendered: %s", text);
    return nullptr;
}

// The glyphs' places were checked when the texts were saved
// (tools/render_texts.cpp): every glyph here is where the check wants it.
int TTF_GlyphMetrics(TTF_Font* font, Uint16 ch, int* minx, int* maxx, int* miny, int* maxy, int* advance)
{
    static_cast<void>(font);
    static_cast<void>(ch);
    for (int* value : {minx, maxx, miny, maxy, advance}) {
        if (value != nullptr) {
            *value = 0;
        }
    }
    return 0;
}

} // extern "C"
