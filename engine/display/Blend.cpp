#include "engine/display/Blend.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ENGINE_BLEND_AVX2 1
#endif

namespace engine {

namespace {

inline Uint32 blendPixel(Uint32 s, Uint32 d) {
    const Uint32 a = s >> 24;
    if (a == 0) return d;
    if (a == 255) return s;
    const Uint32 k = 255 - a;
    auto channel = [&](int shift, Uint32 sv) { return ((sv * a >> 8) + (((d >> shift) & 0xFF) * k >> 8)) << shift; };
    return channel(24, 255) | channel(16, (s >> 16) & 0xFF) | channel(8, (s >> 8) & 0xFF) | channel(0, s & 0xFF);
}

void blendRowPlain(const Uint32* src, Uint32* dst, int n) {
    for (int i = 0; i < n; ++i) dst[i] = blendPixel(src[i], dst[i]);
}

#ifdef ENGINE_BLEND_AVX2
// Four pixels widened to 16 bits a channel (two in each half of the register).
__attribute__((target("avx2"), always_inline)) inline __m256i blendHalf(__m256i s16, __m256i d16) {
    const __m256i full = _mm256_set1_epi16(255);
    // Each pixel's alpha in its four channels; the alpha channel's source is 255.
    const __m256i a16 = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s16, 0xFF), 0xFF);
    const __m256i mul = _mm256_blend_epi16(a16, full, 0x88);
    const __m256i k16 = _mm256_sub_epi16(full, a16);
    return _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(s16, mul), 8),
                            _mm256_srli_epi16(_mm256_mullo_epi16(d16, k16), 8));
}

// Eight pixels a step: each channel widened to 16 bits, multiplied, shifted and added as above;
// the last few of a row under a mask (the lanes past the row are neither read nor written).
__attribute__((target("avx2"))) void blendRowAvx2(const Uint32* src, Uint32* dst, int n) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i opaque = _mm256_set1_epi32(255);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    for (int i = 0; i < n; i += 8) {
        const bool whole = i + 8 <= n;
        const __m256i mask = whole ? _mm256_set1_epi32(-1) : _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), lanes);
        const auto* sp = reinterpret_cast<const int*>(src + i);
        auto* dp = reinterpret_cast<int*>(dst + i);
        const __m256i s =
            whole ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sp)) : _mm256_maskload_epi32(sp, mask);
        const __m256i a = _mm256_srli_epi32(s, 24);
        const __m256i none = _mm256_cmpeq_epi32(a, zero);
        const __m256i all = _mm256_cmpeq_epi32(a, opaque);
        // Lanes past the row read as 0: transparent, so they never make a block "all opaque".
        if (_mm256_movemask_epi8(none) == -1) continue; // nothing of the eight shows
        __m256i out;
        if (_mm256_movemask_epi8(all) == -1) {
            out = s;
        } else {
            const __m256i d =
                whole ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dp)) : _mm256_maskload_epi32(dp, mask);
            const __m256i lo = blendHalf(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero));
            const __m256i hi = blendHalf(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero));
            out = _mm256_packus_epi16(lo, hi);
            out = _mm256_blendv_epi8(out, d, none);
            out = _mm256_blendv_epi8(out, s, all);
        }
        if (whole) _mm256_storeu_si256(reinterpret_cast<__m256i*>(dp), out);
        else _mm256_maskstore_epi32(dp, mask, out);
    }
}
#endif

void scaleRowPlain(const Uint32* src, int, const int* cols, Uint32* dst, int n) {
    for (int i = 0; i < n; ++i) dst[i] = src[cols[i]];
}

#ifdef ENGINE_BLEND_AVX2
// Eight pixels a step, taken from the sixteen that start at the first one's source: two loads
// and a permute each, blended by which half each index falls in. Steps that reach further
// (a window under half the frame's size) or past the row's end go pixel by pixel.
__attribute__((target("avx2"))) void scaleRowAvx2(const Uint32* src, int srcW, const int* cols, Uint32* dst, int n) {
    const __m256i seven = _mm256_set1_epi32(7);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const int base = cols[i];
        if (cols[i + 7] - base >= 16 || base + 16 > srcW) {
            for (int k = i; k < i + 8; ++k) dst[k] = src[cols[k]];
            continue;
        }
        const __m256i at =
            _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(cols + i)), _mm256_set1_epi32(base));
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + base));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + base + 8));
        // The permute reads the index's low three bits: at - 8 in the upper half.
        const __m256i out = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(lo, at), _mm256_permutevar8x32_epi32(hi, at),
                                               _mm256_cmpgt_epi32(at, seven));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), out);
    }
    for (; i < n; ++i) dst[i] = src[cols[i]];
}
#endif

using ScaleFn = void (*)(const Uint32*, int, const int*, Uint32*, int);
using RowFn = void (*)(const Uint32*, Uint32*, int);

// The faster forms where the processor has AVX2, else the plain ones.
#ifdef ENGINE_BLEND_AVX2
bool hasAvx2() {
    __builtin_cpu_init(); // may run before the library's own start-up has asked the processor
    return __builtin_cpu_supports("avx2");
}
const ScaleFn scaleFn = hasAvx2() ? scaleRowAvx2 : scaleRowPlain;
const RowFn rowFn = hasAvx2() ? blendRowAvx2 : blendRowPlain;
#else
const ScaleFn scaleFn = scaleRowPlain;
const RowFn rowFn = blendRowPlain;
#endif

// SDL's own blend of every alpha over a spread of colours, against blendRow's.
bool askSdl() {
    constexpr int w = 256, h = 64;
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    bool same = false;
    if (src && dst && SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND) == 0) {
        std::vector<Uint32> ours(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Uint32 c = static_cast<Uint32>(y * 4 + (x & 3)), v = static_cast<Uint32>(255 - (y * 4 + x) % 256);
                auto* s = static_cast<Uint32*>(src->pixels) + y * src->pitch / 4 + x;
                auto* d = static_cast<Uint32*>(dst->pixels) + y * dst->pitch / 4 + x;
                *s = static_cast<Uint32>(x) << 24 | c << 16 | ((c * 7) & 0xFF) << 8 | (v ^ 0x5A);
                *d = ((v * 3 + 1) & 0xFF) << 24 | v << 16 | ((v * 11) & 0xFF) << 8 | c;
                ours[static_cast<size_t>(y) * w + x] = *d;
            }
        // In pieces of 13, so the short ends of rows are asked too, not only whole steps of eight.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; x += 13)
                blendRow(static_cast<const Uint32*>(src->pixels) + y * src->pitch / 4 + x, ours.data() + y * w + x,
                         std::min(13, w - x));
        if (SDL_BlitSurface(src, nullptr, dst, nullptr) == 0) {
            same = true;
            for (int y = 0; y < h && same; ++y)
                same = std::equal(ours.begin() + y * w, ours.begin() + (y + 1) * w,
                                  static_cast<const Uint32*>(dst->pixels) + y * dst->pitch / 4);
        }
    }
    if (src) SDL_FreeSurface(src);
    if (dst) SDL_FreeSurface(dst);
    return same;
}

} // namespace

void blendRow(const Uint32* src, Uint32* dst, int n) { rowFn(src, dst, n); }

// For products up to 255 * 255, (p + (p >> 8) + 1) >> 8 is p / 255 rounded down. With AVX2 where
// the processor has it (chosen when the program loads): three times the plain vector loop.
__attribute__((target_clones("avx2", "default"))) void fadeRow(const Uint32* __restrict src, Uint32* __restrict dst,
                                                               int n, Uint8 alpha) {
    for (int x = 0; x < n; ++x) {
        const Uint32 p = (src[x] >> 24) * alpha;
        dst[x] = (src[x] & 0xFFFFFFu) | ((p + (p >> 8) + 1) >> 8) << 24;
    }
}

void scaleRow(const Uint32* src, int srcW, const int* cols, Uint32* dst, int n) { scaleFn(src, srcW, cols, dst, n); }

bool sdlBlendsSo() {
    static const bool same = askSdl();
    return same;
}

namespace {

template <class Row> void eachRow(const void* pixels, int pitch, const SDL_Rect& from, SDL_Surface* to, int x, int y,
                                  const SDL_Rect& clip, Row row) {
    SDL_Rect at{x, y, from.w, from.h}, cut{};
    const SDL_Rect surface{0, 0, to->w, to->h};
    SDL_Rect bounds{};
    if (!SDL_IntersectRect(&clip, &surface, &bounds) || !SDL_IntersectRect(&at, &bounds, &cut)) return;
    const int sx = from.x + (cut.x - x), sy = from.y + (cut.y - y);
    for (int r = 0; r < cut.h; ++r) {
        const auto* s =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(pixels) + static_cast<long>(sy + r) * pitch) + sx;
        auto* d =
            reinterpret_cast<Uint32*>(static_cast<Uint8*>(to->pixels) + static_cast<long>(cut.y + r) * to->pitch) +
            cut.x;
        row(s, d, cut.w);
    }
}

void copyRow(const Uint32* src, Uint32* dst, int n) { std::memcpy(dst, src, static_cast<size_t>(n) * sizeof(Uint32)); }

} // namespace

void blendOnto(const void* pixels, int pitch, const SDL_Rect& from, SDL_Surface* to, int x, int y,
               const SDL_Rect& clip) {
    eachRow(pixels, pitch, from, to, x, y, clip, rowFn);
}

void copyOnto(const void* pixels, int pitch, const SDL_Rect& from, SDL_Surface* to, int x, int y,
              const SDL_Rect& clip) {
    eachRow(pixels, pitch, from, to, x, y, clip, copyRow);
}

void blendFadedOnto(const void* pixels, int pitch, const SDL_Rect& from, SDL_Surface* to, int x, int y,
                    const SDL_Rect& clip, Uint8 alpha) {
    // A row faded a piece at a time into a buffer that stays in the cache, then blended.
    eachRow(pixels, pitch, from, to, x, y, clip, [alpha](const Uint32* src, Uint32* dst, int n) {
        constexpr int kPiece = 256;
        Uint32 piece[kPiece];
        for (int i = 0; i < n; i += kPiece) {
            const int k = std::min(kPiece, n - i);
            fadeRow(src + i, piece, k, alpha);
            rowFn(piece, dst + i, k);
        }
    });
}

} // namespace engine
