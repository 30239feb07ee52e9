// The glass ripple's square, rebuilt by reading and writing 16-bit pixels.
//
// The scene's ripple is defined as 14,400 clipped 10 x 10 block blits from
// the screen into a 120 x 120 work surface, each block over the ones before
// it. Only the last block to reach a work pixel decides its value, so about
// 99 of every 100 copies are wasted, and on some SDL builds each small blit
// costs microseconds. rebuildSquare gives the work surface exactly the
// pixels those blits would leave, finding the last block of each pixel and
// writing each work pixel once.
//
// It reproduces SDL 1.2's clipping blit: a block's source rectangle (its x
// and y narrowed to 16 bits) is cut to the screen, the destination point
// moving by what was cut at the left or top, and the destination is cut to
// the work surface's clip rectangle. Work pixels inside the clip rectangle
// that no block reaches become the given black; pixels outside it are left
// alone, as SDL_FillRect with no rectangle leaves them.
//
// The caller copies the work surface back to the screen with SDL's own blit.
#pragma once

#include <SDL/SDL.h>

#include <cstdint>
#include <vector>

// --- The ripple's geometry, shared with ScrollScene's block-by-block pass ----

constexpr int kBlockSize = 10;
// Offsets are a tenth of the table's amplitude of 120: at most 12 pixels.
constexpr Sint32 kOffsetDivisor = 10;
// The phase advances by one table entry every 5 ms.
constexpr Uint32 kMsPerPhaseStep = 5;
// How far each block's two offsets move through the table per row and per
// column: the vertical wave repeats about every 250 rows and 100 columns,
// the horizontal one about every 67 rows and 167 columns.
constexpr Uint32 kDyRowStep = 4;
constexpr Uint32 kDyColStep = 10;
constexpr Uint32 kDxRowStep = 15;
constexpr Uint32 kDxColStep = 6;
// The widest work surface and the most blocks a side the direct pass handles:
// block numbers stay within 16 bits, and the map's scratch has a fixed size.
constexpr int kMaxDirectSquare = 128;

// --- The block map ----------------------------------------------------------------

// Which block last reaches each work pixel depends only on the phase, as long
// as nothing cuts a block. So the map is made once per phase and shared by
// every square rebuilt in it that no cut reaches: for each work pixel, where
// its last block reads it from as an offset from the square's corner on a
// screen of the given row length in pixels. A square that SDL's cut reaches
// gets its last blocks of its own, made in the same scratch.
struct RippleMap {
    static constexpr Sint32 kUncovered = INT32_MIN;
    bool built = false;
    Uint32 phase = 0;
    int blocks = 0;
    int width = 0;
    int height = 0;
    int pitch = 0;
    Sint32 source[kMaxDirectSquare * kMaxDirectSquare];
    // Where the last blocks are found. A block's number (row * kMaxDirectSquare
    // + column) grows with its place
    // in the order of the blits, so the last block to reach a pixel is the
    // greatest number among the blocks whose corner lies in the 10 x 10
    // places up and left of it: each block's number is stored at its corner,
    // and a running maximum ten wide, then ten high, gives every pixel its
    // last block.
    static constexpr Sint16 kNoBlock = -1;
    // Corners from kBlockSize - 1 left of and above the square; rows a
    // multiple of 16 bytes, as the running maxima work eight numbers at a time.
    static constexpr int kCornerSide = kMaxDirectSquare + 16;
    static constexpr int kSpareCorner = kCornerSide * kCornerSide;
    alignas(16) Sint16 corners[kCornerSide * kCornerSide + 1];
    alignas(16) Sint16 across[kCornerSide * kMaxDirectSquare];
    // A cut block is laid over the last blocks a row of kRun numbers at a
    // time, the last row's run reaching into the spare numbers past the end.
    static constexpr int kRun = 16;
    static_assert(kBlockSize <= kRun, "a block's row fits in one run");
    alignas(16) Sint16 lastBlock[kMaxDirectSquare * kMaxDirectSquare + kRun];
    // Every table value's offset, each half followed by its first entries
    // again, so a phase's offsets for every block are one run of bytes:
    // made once for the table it was made from.
    const Sint32* offsetsOf = nullptr;
    std::vector<Sint8> dyOffsets;
    std::vector<Sint8> dxOffsets;
    // Where each block that reaches the square reads from, as an offset from
    // where it writes on a screen of the map's row length, by its number.
    Sint32 blockShift[kMaxDirectSquare * kMaxDirectSquare];
};

// --- The direct pass --------------------------------------------------------------

// True when a block blit from screen into work would be a plain copy of
// 16-bit values, so rebuildSquare gives the same pixels: both two bytes a
// pixel with the same bits and masks, no colour key or surface alpha on the
// screen, neither surface held locked (SDL refuses to blit then), and a
// work surface no wider or taller than kMaxDirectSquare.
bool canRebuildDirectly(const SDL_Surface* screen, const SDL_Surface* work);

// Writes into work what the blocks x blocks block blits of a square at
// (x, y) would leave, blocks being at most kMaxDirectSquare and the phase
// already reduced into the sine half. waveTable is the scene's table: sine
// half, then cosine half, each halfSize entries. map is remade when its
// phase, size or screen differ, so one map serves every square of a frame.
// Locks and unlocks both surfaces as the lock rule says; neither is left locked.
void rebuildSquare(SDL_Surface* screen, SDL_Surface* work, Sint16 x, Sint16 y, int blocks, Uint32 phase,
                   const Sint32* waveTable, Uint32 halfSize, Uint16 black, RippleMap& map);
