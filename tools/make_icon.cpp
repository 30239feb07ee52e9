// make_icon: draws the program icon of the Windows build, the glass pane of
// icons/glass-scroller.svg (the page's favicon), as a Windows .ico file.
//
// Usage: make_icon OUT.ico
// Writes the picture at 16, 32, 48 and 256 pixels, each an uncompressed
// 32-bit image, so that Windows never has to scale one for its lists, its
// task bar or its title bars. The picture is those few rectangles and lines
// of the SVG, drawn here with exact pixel coverage (the area of each pixel a
// shape covers, as a browser's anti-aliasing does) and composed in order: the
// output depends on nothing but this file, so every build makes the same
// bytes, and the .ico is never a binary file kept by hand.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The SVG's view box is 16 units square.
constexpr double kViewBox = 16.0;

struct Colour {
    double r, g, b;
};

constexpr Colour rgb(unsigned hex)
{
    return {static_cast<double>((hex >> 16) & 0xFF), static_cast<double>((hex >> 8) & 0xFF),
            static_cast<double>(hex & 0xFF)};
}

// An axis-aligned rectangle in view-box units, painted with a colour and an
// opacity. The SVG's strokes are rectangles too: the pane's one-unit border is
// the ring between its outer and inner edges, and each line of "text" a
// rectangle one unit high around its path.
struct Shape {
    double left, top, right, bottom;
    Colour colour;
    double opacity;
};

// What the SVG draws, in its order. The pane (x 2.5 to 13.5) is filled at
// 0.75 and then stroked opaquely one unit wide on its edge, so its border
// covers 2..3 and 13..14 and the translucent fill shows only inside 3..13.
std::vector<Shape> iconShapes()
{
    const Colour black = rgb(0x000000), bar = rgb(0x888888), glass = rgb(0x3a7bd5), rim = rgb(0xbfe0ff),
                 text = rgb(0xe8f4ff);
    return {
        {0, 0, 16, 16, black, 1.0},
        {0, 3, 16, 5, bar, 1.0},
        {0, 11, 16, 13, bar, 1.0},
        {3, 3, 13, 13, glass, 0.75},
        {2, 2, 14, 3, rim, 1.0},
        {2, 13, 14, 14, rim, 1.0},
        {2, 3, 3, 13, rim, 1.0},
        {13, 3, 14, 13, rim, 1.0},
        {4, 4.5, 6, 5.5, text, 0.8},
        {4, 6.5, 9, 7.5, text, 0.8},
        {4, 8.5, 7, 9.5, text, 0.8},
    };
}

double overlap(double from, double to, double low, double high)
{
    const double start = from > low ? from : low;
    const double end = to < high ? to : high;
    return end > start ? end - start : 0.0;
}

// size x size pixels, top row first, as bytes B, G, R, A (the order of a
// Windows bitmap).
std::vector<std::uint8_t> drawIcon(int size)
{
    const double scale = size / kViewBox;
    const std::vector<Shape> shapes = iconShapes();
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            Colour out{0, 0, 0};
            for (const Shape& shape : shapes) {
                const double covered = overlap(shape.left * scale, shape.right * scale, x, x + 1.0) * overlap(shape.top * scale, shape.bottom * scale, y, y + 1.0);
                const double alpha = covered * shape.opacity;
                out.r += (shape.colour.r - out.r) * alpha;
                out.g += (shape.colour.g - out.g) * alpha;
                out.b += (shape.colour.b - out.b) * alpha;
            }
            std::uint8_t* pixel = &pixels[(static_cast<std::size_t>(y) * size + x) * 4];
            pixel[0] = static_cast<std::uint8_t>(out.b + 0.5);
            pixel[1] = static_cast<std::uint8_t>(out.g + 0.5);
            pixel[2] = static_cast<std::uint8_t>(out.r + 0.5);
            pixel[3] = 255; // the black square fills it: no pixel is see-through
        }
    }
    return pixels;
}

void put16(std::vector<std::uint8_t>& bytes, unsigned value)
{
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    put16(bytes, value & 0xFFFF);
    put16(bytes, value >> 16);
}

// One image of the .ico: a BITMAPINFOHEADER of twice the height (the colour
// rows, then the transparency mask's), the colour rows bottom-up, then the
// one-bit mask, all clear, each of its rows padded to four bytes.
std::vector<std::uint8_t> iconImage(int size)
{
    const std::vector<std::uint8_t> pixels = drawIcon(size);
    const std::size_t maskRow = static_cast<std::size_t>((size + 31) / 32) * 4;
    std::vector<std::uint8_t> bytes;
    put32(bytes, 40);
    put32(bytes, static_cast<std::uint32_t>(size));
    put32(bytes, static_cast<std::uint32_t>(size * 2));
    put16(bytes, 1);  // planes
    put16(bytes, 32); // bits per pixel
    put32(bytes, 0);  // BI_RGB
    put32(bytes, static_cast<std::uint32_t>(pixels.size() + maskRow * size));
    put32(bytes, 0);
    put32(bytes, 0);
    put32(bytes, 0);
    put32(bytes, 0);
    for (int y = size - 1; y >= 0; --y) {
        const auto row = pixels.begin() + static_cast<std::ptrdiff_t>(y) * size * 4;
        bytes.insert(bytes.end(), row, row + size * 4);
    }
    bytes.resize(bytes.size() + maskRow * size, 0);
    return bytes;
}

constexpr const char* kUsage = "usage: make_icon OUT.ico\n"
                               "Draws the program icon of the Windows build at 16, 32, 48 and 256 pixels\n"
                               "into one .ico file; the same bytes on every run.\n";

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // An option is never taken for a file's name: ./-x names such a file.
    if (argc != 2 || argv[1][0] == '-' || argv[1][0] == '\0') {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const int sizes[] = {16, 32, 48, 256};
    constexpr int kCount = sizeof sizes / sizeof sizes[0];
    std::vector<std::vector<std::uint8_t>> images;
    for (int size : sizes) {
        images.push_back(iconImage(size));
    }
    std::vector<std::uint8_t> file;
    put16(file, 0);
    put16(file, 1); // an icon, not a cursor
    put16(file, kCount);
    std::uint32_t offset = 6 + 16 * kCount;
    for (int i = 0; i < kCount; ++i) {
        file.push_back(static_cast<std::uint8_t>(sizes[i] == 256 ? 0 : sizes[i])); // 0 stands for 256
        file.push_back(static_cast<std::uint8_t>(sizes[i] == 256 ? 0 : sizes[i]));
        file.push_back(0); // not a palette image
        file.push_back(0);
        put16(file, 1);
        put16(file, 32);
        put32(file, static_cast<std::uint32_t>(images[i].size()));
        put32(file, offset);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const auto& image : images) {
        file.insert(file.end(), image.begin(), image.end());
    }
    const std::string path = argv[1];
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}
