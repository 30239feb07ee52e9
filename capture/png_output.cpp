#include "png_output.h"

#include "toolkit.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>

namespace {

constexpr int kChannels = 3;
constexpr Uint32 kFullChannel = 255;

// One channel of a pixel, widened to 8 bits with rounding.
struct ChannelRule {
    Uint32 mask;
    Uint8 shift;
    Uint32 max; // the largest value the channel's bits hold
};

ChannelRule ruleFor(Uint32 mask, Uint8 shift, Uint8 loss)
{
    return {mask, shift, (1u << (8 - loss)) - 1};
}

Uint8 widen(const ChannelRule& rule, Uint32 pixel)
{
    if (rule.max == 0) {
        return 0;
    }
    const Uint32 value = (pixel & rule.mask) >> rule.shift;
    return static_cast<Uint8>((value * kFullChannel + rule.max / 2) / rule.max);
}

} // namespace

void surfaceToRgb(SDL_Surface* surface, RgbImage& out)
{
    out.width = surface->w;
    out.height = surface->h;
    out.pixels.resize(static_cast<std::size_t>(surface->w) * surface->h * kChannels);
    const SDL_PixelFormat* format = surface->format;
    Uint8* to = out.pixels.data();
    lockSurface(surface);
    if (format->BitsPerPixel == 8 && format->palette != nullptr) {
        for (int y = 0; y < surface->h; ++y) {
            for (int x = 0; x < surface->w; ++x) {
                const SDL_Color colour = format->palette->colors[getPixel(surface, x, y) & 0xFF];
                *to++ = colour.r;
                *to++ = colour.g;
                *to++ = colour.b;
            }
        }
    } else {
        const ChannelRule red = ruleFor(format->Rmask, format->Rshift, format->Rloss);
        const ChannelRule green = ruleFor(format->Gmask, format->Gshift, format->Gloss);
        const ChannelRule blue = ruleFor(format->Bmask, format->Bshift, format->Bloss);
        for (int y = 0; y < surface->h; ++y) {
            for (int x = 0; x < surface->w; ++x) {
                const Uint32 pixel = getPixel(surface, x, y);
                *to++ = widen(red, pixel);
                *to++ = widen(green, pixel);
                *to++ = widen(blue, pixel);
            }
        }
    }
    unlockSurface(surface);
}

bool writePng(const std::string& path, const RgbImage& image, std::string& error)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(file);
        error = "cannot write " + path + ": libpng could not start";
        return false;
    }
    // libpng reports its errors by jumping back here.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        error = "cannot write " + path + ": libpng failed";
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t stride = static_cast<std::size_t>(image.width) * kChannels;
    for (int y = 0; y < image.height; ++y) {
        png_write_row(png, image.pixels.data() + y * stride);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(file) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool writeRaw(std::FILE* stream, const RgbImage& image)
{
    return std::fwrite(image.pixels.data(), 1, image.pixels.size(), stream) == image.pixels.size();
}
