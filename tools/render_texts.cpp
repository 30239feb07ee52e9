// Saves an edition's two scroll texts exactly as SDL_ttf draws them for the
// scene, for the web build, which has no font renderer of its own: there
// each text is handed back as this surface, so it is the same pixels.
//
//   render_texts FONT EDITION OUTPUT     EDITION is en or tr
//
// A font that draws a text too wide for an SDL 1.2 surface (demo/text_fit.h)
// stops the build here with one line, as it would stop the show.
//
// The font size and colour are the scene's (demo/scroll_scene.cpp); the web
// test that compares the page's frames with the capture's catches a change
// made there and not here.
//
// File layout, all numbers little-endian 32-bit unless marked:
//   "GLASSTXT" (8 bytes), count of texts, then per text:
//   text length, text bytes (no terminator), width, height, pitch,
//   bits per pixel (8), surface flags (colour key, RLE, alpha), colour key,
//   alpha (8-bit), palette size, palette (r, g, b, unused; 8-bit each),
//   then height * pitch pixel bytes.
#include "edition.h"
#include "text_fit.h"

#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kFontPoints = 60;
constexpr SDL_Color kTextColour = {250, 250, 250, 0};

void put32(std::vector<Uint8>& out, Uint32 value)
{
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<Uint8>(value >> shift));
    }
}

constexpr const char* kUsage = "usage: render_texts FONT en|tr OUTPUT\n"
                               "Saves the two scroll texts of the English (en) or Turkish (tr) edition, as\n"
                               "SDL_ttf draws them in FONT, for the web build.\n";

bool appendText(std::vector<Uint8>& out, TTF_Font* font, const char* fontPath, const char* which, const char* text)
{
    const std::string placement = textPlacementFault(font, fontPath, which, text);
    if (!placement.empty()) {
        std::fprintf(stderr, "render_texts: %s\n", placement.c_str());
        return false;
    }
    SDL_Surface* surface = TTF_RenderText_Solid(font, text, kTextColour);
    const std::string fault = textFitFault(fontPath, which, surface);
    if (!fault.empty()) {
        std::fprintf(stderr, "render_texts: %s\n", fault.c_str());
        SDL_FreeSurface(surface);
        return false;
    }
    if (surface->format->BitsPerPixel != 8 || surface->format->palette == nullptr) {
        std::fprintf(stderr, "render_texts: cannot render \"%s\": %s\n", text, TTF_GetError());
        return false;
    }
    const Uint32 length = static_cast<Uint32>(std::strlen(text));
    put32(out, length);
    out.insert(out.end(), text, text + length);
    put32(out, static_cast<Uint32>(surface->w));
    put32(out, static_cast<Uint32>(surface->h));
    put32(out, surface->pitch);
    put32(out, surface->format->BitsPerPixel);
    put32(out, surface->flags & (SDL_SRCCOLORKEY | SDL_RLEACCELOK | SDL_RLEACCEL | SDL_SRCALPHA));
    put32(out, surface->format->colorkey);
    out.push_back(surface->format->alpha);
    const SDL_Palette* palette = surface->format->palette;
    put32(out, static_cast<Uint32>(palette->ncolors));
    for (int i = 0; i < palette->ncolors; ++i) {
        const SDL_Color& colour = palette->colors[i];
        out.insert(out.end(), {colour.r, colour.g, colour.b, colour.unused});
    }
    SDL_LockSurface(surface);
    const Uint8* pixels = static_cast<const Uint8*>(surface->pixels);
    out.insert(out.end(), pixels, pixels + static_cast<size_t>(surface->h) * surface->pitch);
    SDL_UnlockSurface(surface);
    SDL_FreeSurface(surface);
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // An option is never taken for a file's name: ./-x names such a file.
    if (argc != 4 || (std::strcmp(argv[2], "en") != 0 && std::strcmp(argv[2], "tr") != 0) || argv[1][0] == '-' || argv[1][0] == '\0' || argv[3][0] == '-' || argv[3][0] == '\0') {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const Edition& edition = std::strcmp(argv[2], "en") == 0 ? kEnglishEdition : kTurkishEdition;
    if (TTF_Init() == -1) {
        std::fprintf(stderr, "render_texts: %s\n", TTF_GetError());
        return 1;
    }
    TTF_Font* font = TTF_OpenFont(argv[1], kFontPoints);
    if (font == nullptr) {
        std::fprintf(stderr, "render_texts: cannot open %s: %s\n", argv[1], TTF_GetError());
        return 1;
    }
    std::vector<Uint8> out = {'G', 'L', 'A', 'S', 'S', 'T', 'X', 'T'};
    put32(out, 2);
    if (!appendText(out, font, argv[1], "first", edition.firstMessage) || !appendText(out, font, argv[1], "second", edition.secondMessage)) {
        return 1;
    }
    TTF_CloseFont(font);
    TTF_Quit();
    std::FILE* file = std::fopen(argv[3], "wb");
    if (file == nullptr || std::fwrite(out.data(), 1, out.size(), file) != out.size() || std::fclose(file) != 0) {
        std::fprintf(stderr, "render_texts: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
