// blend565.h - the toolkit's blend of one row of 5-6-5 pixels at a surface alpha
//
// SDL 1.2 blends a 16-bit 5-6-5 picture with per-surface alpha onto a
// surface of the same layout by one formula, for every alpha but 128 (a
// halving of its own) and 255 (a plain copy): the alpha cut to 5 bits
// (alpha >> 3), and each channel moved from the target's value toward the
// picture's by that many 32nds of the difference, rounded down:
//   target + ((picture - target) * (alpha >> 3) >> 5), per channel.
// The rows here give those very pixels. blend565RowPlain is the formula as
// SDL writes it, for any processor; the vector rows work channel by channel
// in 16-bit lanes and must give the same pixel for every pair of pixels.
//
// The rows read count pixels of src and blend them into count pixels of dst
// in place; neither needs any alignment, and the two must not overlap.
#pragma once

#include <SDL/SDL.h>

// A blend of one row at a 5-bit alpha (0 to 31).
using Blend565Row = void (*)(const Uint16* src, Uint16* dst, int count, unsigned alpha5);

// The formula one pixel at a time: every processor has it.
void blend565RowPlain(const Uint16* src, Uint16* dst, int count, unsigned alpha5);
#if defined(__x86_64__) || defined(__i386__)
#define GLASS_HAVE_SSE2_ROW 1
// Eight pixels at a time with SSE2; only where the processor has SSE2.
void blend565RowSse2(const Uint16* src, Uint16* dst, int count, unsigned alpha5);
#endif
#if defined(__wasm_simd128__)
#define GLASS_HAVE_SIMD128_ROW 1
// Eight pixels at a time with WebAssembly's 128-bit vectors.
void blend565RowSimd128(const Uint16* src, Uint16* dst, int count, unsigned alpha5);
#endif
// The fastest of these that this processor runs, chosen on the first call.
Blend565Row blend565Row();
