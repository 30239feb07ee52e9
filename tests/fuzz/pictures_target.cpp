// A pane's picture as the show takes it: the toolkit's loader (loadImage,
// SDL_image's IMG_Load and SDL_DisplayFormat) through GlassPane::load, then
// the pane drawn translucent onto the 16-bit screen where the scene puts it:
// coming in from the left, in the middle, and cut by the right and bottom edges.
#include "fuzz_show.h"
#include "glass_pane.h"
#include "toolkit.h"

#include <cstdint>

namespace {

// The scene's pane size and band (demo/scroll_scene.cpp).
constexpr int kPaneSize = 120;
constexpr int kBandTop = 125;
constexpr int kBandBottom = 475;

struct Place {
    int x;
    int y;
};
constexpr Place kPlaces[] = {{-170, 150}, {-60, 250}, {340, 240}, {740, 470}, {799, 599}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::startShow();
    const std::string& path = fuzz::writeInput(data, size);
    GlassPane pane;
    if (!fuzz::tryLoad([&] { pane.load(kPaneSize, kBandTop, kBandBottom, path); })) {
        return 0;
    }
    for (const Place& place : kPlaces) {
        pane.setPosition(place.x, place.y);
        pane.draw(getScreen());
    }
    return 0;
}
