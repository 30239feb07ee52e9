#include "blend565.h"

#if defined(GLASS_HAVE_SSE2_ROW)
#include <emmintrin.h>
#endif
#if defined(GLASS_HAVE_SIMD128_ROW)
#include <wasm_simd128.h>
#endif

namespace {

// Green moved to the upper half, so the three channels lie apart in one
// 32-bit word with room below each for the borrow of its difference.
constexpr Uint32 kSpreadMask = 0x07e0f81f;
constexpr int kAlphaShift = 5;

constexpr int kRedShift = 11;
constexpr int kGreenShift = 5;
constexpr Uint16 kFiveBits = 0x1f;
constexpr Uint16 kSixBits = 0x3f;
constexpr int kVectorPixels = 8;

} // namespace

void blend565RowPlain(const Uint16* src, Uint16* dst, int count, unsigned alpha5)
{
    for (int i = 0; i < count; ++i) {
        Uint32 s = src[i];
        Uint32 d = dst[i];
        s = (s | s << 16) & kSpreadMask;
        d = (d | d << 16) & kSpreadMask;
        d += (s - d) * alpha5 >> kAlphaShift;
        d &= kSpreadMask;
        dst[i] = static_cast<Uint16>(d | d >> 16);
    }
}

#if defined(GLASS_HAVE_SSE2_ROW)
// Each channel in a lane of its own: the difference times an alpha of at
// most 31 stays within 16 bits, and the arithmetic shift rounds down as the
// packed formula's borrows do.
__attribute__((target("sse2"))) void blend565RowSse2(const Uint16* src, Uint16* dst, int count, unsigned alpha5)
{
    const __m128i alpha = _mm_set1_epi16(static_cast<short>(alpha5));
    const __m128i five = _mm_set1_epi16(kFiveBits);
    const __m128i six = _mm_set1_epi16(kSixBits);
    int i = 0;
    for (; i + kVectorPixels <= count; i += kVectorPixels) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i sr = _mm_srli_epi16(s, kRedShift);
        const __m128i dr = _mm_srli_epi16(d, kRedShift);
        const __m128i sg = _mm_and_si128(_mm_srli_epi16(s, kGreenShift), six);
        const __m128i dg = _mm_and_si128(_mm_srli_epi16(d, kGreenShift), six);
        const __m128i sb = _mm_and_si128(s, five);
        const __m128i db = _mm_and_si128(d, five);
        const __m128i r = _mm_add_epi16(dr, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(sr, dr), alpha), kAlphaShift));
        const __m128i g = _mm_add_epi16(dg, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(sg, dg), alpha), kAlphaShift));
        const __m128i b = _mm_add_epi16(db, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(sb, db), alpha), kAlphaShift));
        const __m128i out = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(r, kRedShift), _mm_slli_epi16(g, kGreenShift)), b);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
    }
    blend565RowPlain(src + i, dst + i, count - i, alpha5);
}
#endif

#if defined(GLASS_HAVE_SIMD128_ROW)
// The same lanes as the SSE2 row, in WebAssembly's vector instructions.
void blend565RowSimd128(const Uint16* src, Uint16* dst, int count, unsigned alpha5)
{
    const v128_t alpha = wasm_i16x8_splat(static_cast<short>(alpha5));
    const v128_t five = wasm_i16x8_splat(kFiveBits);
    const v128_t six = wasm_i16x8_splat(kSixBits);
    int i = 0;
    for (; i + kVectorPixels <= count; i += kVectorPixels) {
        const v128_t s = wasm_v128_load(src + i);
        const v128_t d = wasm_v128_load(dst + i);
        const v128_t sr = wasm_u16x8_shr(s, kRedShift);
        const v128_t dr = wasm_u16x8_shr(d, kRedShift);
        const v128_t sg = wasm_v128_and(wasm_u16x8_shr(s, kGreenShift), six);
        const v128_t dg = wasm_v128_and(wasm_u16x8_shr(d, kGreenShift), six);
        const v128_t sb = wasm_v128_and(s, five);
        const v128_t db = wasm_v128_and(d, five);
        const v128_t r = wasm_i16x8_add(dr, wasm_i16x8_shr(wasm_i16x8_mul(wasm_i16x8_sub(sr, dr), alpha), kAlphaShift));
        const v128_t g = wasm_i16x8_add(dg, wasm_i16x8_shr(wasm_i16x8_mul(wasm_i16x8_sub(sg, dg), alpha), kAlphaShift));
        const v128_t b = wasm_i16x8_add(db, wasm_i16x8_shr(wasm_i16x8_mul(wasm_i16x8_sub(sb, db), alpha), kAlphaShift));
        const v128_t out = wasm_v128_or(wasm_v128_or(wasm_i16x8_shl(r, kRedShift), wasm_i16x8_shl(g, kGreenShift)), b);
        wasm_v128_store(dst + i, out);
    }
    blend565RowPlain(src + i, dst + i, count - i, alpha5);
}
#endif

Blend565Row blend565Row()
{
#if defined(GLASS_HAVE_SIMD128_ROW)
    // A page built with vectors runs only where the browser has them.
    return blend565RowSimd128;
#elif defined(GLASS_HAVE_SSE2_ROW)
    static const Blend565Row chosen = __builtin_cpu_supports("sse2") ? blend565RowSse2 : blend565RowPlain;
    return chosen;
#else
    return blend565RowPlain;
#endif
}
