// The font as the show takes it: the toolkit's loader (loadFont, SDL_ttf's
// TTF_OpenFont over FreeType) at the scene's size, then both editions' texts
// drawn as the scene draws them (a font that would place a glyph left of a
// text's start is refused first; TTF_RenderText_Solid, then blitDirect onto
// the 16-bit screen) at a few places along the scroll, cut by every edge.
#include "edition.h"
#include "fuzz_show.h"
#include "text_fit.h"
#include "toolkit.h"

#include <SDL/SDL_ttf.h>

#include <cstdint>
#include <initializer_list>

namespace {

// As the scene opens and colours them (demo/scroll_scene.cpp).
constexpr int kFontPoints = 60;
constexpr SDL_Color kTextColour = {250, 250, 250, 0};

void drawText(TTF_Font* font, const char* text)
{
    SDL_Surface* surface = TTF_RenderText_Solid(font, text, kTextColour);
    // A text that cannot be drawn is no text: the scene blits nothing then.
    SDL_Surface* screen = getScreen();
    const int xs[] = {0, screen->w - 1, screen->w / 2, surface != nullptr ? -surface->w / 2 : 0, surface != nullptr ? 1 - surface->w : 0};
    const int ys[] = {screen->h / 2 - 48, -10, screen->h - 10};
    for (int x : xs) {
        for (int y : ys) {
            blitDirect(x, y, surface, screen);
        }
    }
    SDL_FreeSurface(surface);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::startShow();
    const std::string& path = fuzz::writeInput(data, size);
    TTF_Font* font = nullptr;
    if (!fuzz::tryLoad([&] { font = loadFont(path, kFontPoints); })) {
        return 0;
    }
    for (const Edition* edition : {&kEnglishEdition, &kTurkishEdition}) {
        if (!textPlacementFault(font, path, "first", edition->firstMessage).empty() || !textPlacementFault(font, path, "second", edition->secondMessage).empty()) {
            continue;
        }
        drawText(font, edition->firstMessage);
        drawText(font, edition->secondMessage);
    }
    TTF_CloseFont(font);
    return 0;
}
