/*
 * Converts an SDL surface into packed 8-bit RGB, then encodes that RGB as a PNG in memory or
 * writes it raw to a stream. Paletted 8-bit surfaces are looked up in their palette. Other formats
 * have each channel scaled to 0..255 by a ChannelRule through widen. 16-bit surfaces instead use a
 * cached table of all 65,536 pixel values built with that same rule, kept behind a mutex and
 * rebuilt when the masks change. encodePng drives libpng with an in-memory write callback and
 * turns libpng's error jumps into a false return with a message, and writePng passes the bytes to
 * writeWholeFile.
 */
#include "png_output.h"

#include "output_files.h"
#include "toolkit.h"

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

constexpr int kChannels = 3;
constexpr Uint32 kFullChannel = 255;
// One entry for each possible 16-bit pixel value.
constexpr int kTableSize = 1 << 16;

// One channel of a pixel, widened to 8 bits with rounding.
struct ChannelRule {
    Uint32 mask;
    Uint8 shift;
    Uint32 max; // the largest value the channel's bits hold
};

ChannelRule ruleFor(Uint32 mask, Uint8 shift, Uint8 loss)
{
    // max is 2^(8-loss)-1, so a 5-bit channel (loss 3) gives 31, a 6-bit one (loss 2) gives 63,
    // and a missing channel (loss 8) gives 0.
    return {mask, shift, (1u << (8 - loss)) - 1};
}

Uint8 widen(const ChannelRule& rule, Uint32 pixel)
{
    // A channel with no bits has max 0, and returning 0 here keeps the division below from
    // dividing by zero.
    if (rule.max == 0) {
        return 0;
    }
    const Uint32 value = (pixel & rule.mask) >> rule.shift;
    // Scales to 0..255 with rounding: for a 5-bit channel, 31 gives (7905+15)/31 = 255 and 16
    // gives (4080+15)/31 = 132.
    return static_cast<Uint8>((value * kFullChannel + rule.max / 2) / rule.max);
}

// Every 16-bit pixel value of one format as its three bytes, red in the
// lowest byte of the word (the top byte zero).
struct WideningTable {
    // The red, green and blue masks the table was built for; a format with the same three masks
    // reuses it.
    Uint32 masks[3] = {0, 0, 0};
    std::array<Uint32, kTableSize> rgb;
};

// The table for the surface's format, rebuilt only when the format changes.
const WideningTable& tableFor(const SDL_PixelFormat* format)
{
    // Shared by every caller, and the lock keeps two threads from building or replacing the table
    // at the same time.
    static std::mutex guard;
    static std::unique_ptr<WideningTable> table;
    std::lock_guard<std::mutex> lock(guard);
    if (table == nullptr || table->masks[0] != format->Rmask || table->masks[1] != format->Gmask || table->masks[2] != format->Bmask) {
        auto fresh = std::make_unique<WideningTable>();
        const ChannelRule red = ruleFor(format->Rmask, format->Rshift, format->Rloss);
        const ChannelRule green = ruleFor(format->Gmask, format->Gshift, format->Gloss);
        const ChannelRule blue = ruleFor(format->Bmask, format->Bshift, format->Bloss);
        // Each 16-bit value is split by the masks as if it were a pixel, so entry v holds the
        // widened colour of pixel v.
        for (Uint32 pixel = 0; pixel < kTableSize; ++pixel) {
            fresh->rgb[pixel] = static_cast<Uint32>(widen(red, pixel)) | static_cast<Uint32>(widen(green, pixel)) << 8 | static_cast<Uint32>(widen(blue, pixel)) << 16;
        }
        fresh->masks[0] = format->Rmask;
        fresh->masks[1] = format->Gmask;
        fresh->masks[2] = format->Bmask;
        // The new table takes the place of the old one only after it is fully built.
        table = std::move(fresh);
    }
    return *table;
}

void sizeFor(SDL_Surface* surface, RgbImage& out)
{
    out.width = surface->w;
    out.height = surface->h;
    // The size is computed in size_t, so 640 x 480 gives 921,600 bytes.
    out.pixels.resize(static_cast<std::size_t>(surface->w) * surface->h * kChannels);
}

void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    // The io pointer is the vector that encodePng gave png_set_write_fn, so each chunk libpng
    // emits is appended to it.
    auto* bytes = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

void noFlush(png_structp) {}

// libpng's own complaint, kept instead of printed; the jump back ends the encoding.
[[noreturn]] void keepError(png_structp png, png_const_charp message)
{
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    *error = message;
    // Jumps back to the setjmp in encodePng, which then returns false with this message.
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

} // namespace

void surfaceToRgbByRule(SDL_Surface* surface, RgbImage& out)
{
    sizeFor(surface, out);
    const SDL_PixelFormat* format = surface->format;
    Uint8* to = out.pixels.data();
    lockSurface(surface);
    // For a paletted surface, the low byte of the pixel is the palette index.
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

void surfaceToRgb(SDL_Surface* surface, RgbImage& out)
{
    // Only 16-bit surfaces take the table path; every other depth goes through the per-pixel rule.
    if (surface->format->BitsPerPixel != 16) {
        surfaceToRgbByRule(surface, out);
        return;
    }
    sizeFor(surface, out);
    const WideningTable& table = tableFor(surface->format);
    Uint8* to = out.pixels.data();
    Uint8* const end = to + out.pixels.size();
    lockSurface(surface);
    for (int y = 0; y < surface->h; ++y) {
        // Each row starts at a multiple of pitch, because a row may hold more bytes than w * 2.
        const Uint16* from = reinterpret_cast<const Uint16*>(static_cast<const Uint8*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch);
        int x = 0;
        // Two pixels at a time as one 8-byte store of which 6 count: the two
        // bytes beyond are written over by the next pixels, so this stops
        // while at least 8 bytes of the picture are left.
        for (; x + 1 < surface->w && end - to >= 8; x += 2) {
            // The second pixel's colour is shifted by 24 bits so its three bytes follow the first
            // pixel's three, and the top two bytes of the word are zero.
            const std::uint64_t pair = table.rgb[from[x]] | static_cast<std::uint64_t>(table.rgb[from[x + 1]]) << 24;
            std::memcpy(to, &pair, sizeof pair);
            to += 2 * kChannels;
        }
        // Covers the last pixel of an odd-width row, and the pixels near the end of the buffer
        // where an 8-byte store would run past it.
        for (; x < surface->w; ++x) {
            const Uint32 rgb = table.rgb[from[x]];
            to[0] = static_cast<Uint8>(rgb);
            to[1] = static_cast<Uint8>(rgb >> 8);
            to[2] = static_cast<Uint8>(rgb >> 16);
            to += kChannels;
        }
    }
    unlockSurface(surface);
}

bool encodePng(const RgbImage& image, PngEffort effort, std::vector<unsigned char>& bytes, std::string& error)
{
    // Cleared first so the vector holds only this image's bytes.
    bytes.clear();
    std::string complaint;
    // The error pointer is `complaint`, which keepError fills before it jumps.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &complaint, keepError, ignoreWarning);
    // If png could not be created, info stays null and the same clean-up below handles both.
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        error = "libpng could not start";
        return false;
    }
    // libpng reports its errors by jumping back here.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        error = "libpng failed: " + complaint;
        return false;
    }
    // Reserves half the raw size as a first guess at the encoded size.
    bytes.reserve(image.pixels.size() / 2);
    png_set_write_fn(png, &bytes, appendBytes, noFlush);
    if (effort == PngEffort::Fast) {
        // Fast uses zlib level 1 and no row filter; Default leaves libpng's own settings.
        png_set_compression_level(png, 1);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    }
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t stride = static_cast<std::size_t>(image.width) * kChannels;
    for (int y = 0; y < image.height; ++y) {
        // Row y starts at y * stride, so with width 640 (stride 1920) row 2 starts at byte 3840.
        png_write_row(png, image.pixels.data() + y * stride);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool writePng(const std::string& path, const RgbImage& image, std::string& error, PngEffort effort)
{
    std::vector<unsigned char> bytes;
    if (!encodePng(image, effort, bytes, error)) {
        // Puts the path in front of encodePng's message, for example "cannot write a.png: libpng
        // failed: ...".
        error = "cannot write " + path + ": " + error;
        return false;
    }
    return writeWholeFile(path, bytes, error);
}

bool writeRaw(std::FILE* stream, const RgbImage& image)
{
    // True only when every byte is accepted; an empty image writes nothing and returns true.
    return std::fwrite(image.pixels.data(), 1, image.pixels.size(), stream) == image.pixels.size();
}
