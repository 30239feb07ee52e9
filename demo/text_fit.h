// Whether a scroll text, drawn by the font, fits in a surface. The classic
// SDL 1.2 makes no surface 16384 pixels wide or more ("Width or height is too
// large"), and SDL_ttf then hands back no surface at all: a font much wider
// than the one shipped would leave the show without its texts. sdl12-compat
// makes wider surfaces, but a text that the classic library cannot hold is
// refused on both, so that a font behaves the same everywhere. Read by the
// scene at start-up and by tools/render_texts.cpp at build time.
#pragma once

#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>

#include <string>

constexpr int kWidestText = 16383;

// Empty when DRAWN (what TTF_RenderText_Solid returned for the WHICH text,
// "first" or "second") fits; otherwise the one line that says why not,
// naming the font and the limit. The library's own error text is left out:
// by then it may be an older one, which would only mislead.
inline std::string textFitFault(const std::string& fontPath, const char* which, const SDL_Surface* drawn)
{
    const std::string limit = "a text may be at most " + std::to_string(kWidestText) + " pixels wide";
    if (drawn == nullptr) {
        return "Font " + fontPath + " cannot draw the " + which + " text: " + limit;
    }
    if (drawn->w > kWidestText) {
        return "Font " + fontPath + " draws the " + which + " text " + std::to_string(drawn->w) + " pixels wide: " + limit;
    }
    return {};
}

// Empty when every glyph of TEXT lies right of the text's start where the
// font puts it; otherwise the one line that says why not. SDL_ttf 2.0 moves
// only the first glyph right for a negative left edge, and writes any later
// glyph that reaches left of the start in front of the surface it draws into
// (a damaged font's glyph 1,660 pixels left of its pen did it): such a font is
// refused before the text is drawn. Kerning, which the library does not tell,
// is left out: a damaged kerning table still reaches the library's fault.
inline std::string textPlacementFault(TTF_Font* font, const std::string& fontPath, const char* which,
                                      const char* text)
{
    long pen = 0;
    for (const char* at = text; *at != '\0'; ++at) {
        int minX = 0;
        int maxX = 0;
        int minY = 0;
        int maxY = 0;
        int advance = 0;
        if (TTF_GlyphMetrics(font, static_cast<unsigned char>(*at), &minX, &maxX, &minY, &maxY, &advance) != 0) {
            return "Font " + fontPath + " cannot draw the " + which + " text: a glyph cannot be read";
        }
        if (at == text && minX < 0) {
            pen -= minX;
        }
        if (pen + minX < 0) {
            return "Font " + fontPath + " cannot draw the " + which + " text: a glyph reaches left of its start";
        }
        pen += advance;
    }
    return {};
}
