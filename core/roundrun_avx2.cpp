// SPDX-License-Identifier: MIT
// RoundRunPlain four coordinates at a time: the truncation of v + 1/2 in
// double, 0 where |v| < 1/2, the steps RoundCoord takes where it raises
// nothing (checked.h says why they round like the extended sum); and
// WidenBoundsPlain four points at a time. The functions carry their own
// target attribute, so the file builds for any x86-64 and the loops run
// only where the processor has AVX2.
#include "roundrun.h"

#if defined(__x86_64__) && defined(__GNUC__)

#include <immintrin.h>

namespace lumask {

namespace {

__attribute__((target("avx2"))) void Run(const TPointF* from, TPoint* to, int32_t n) {
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d sign = _mm256_set1_pd(-0.0);
    int32_t i = 0;
    for (; i + 2 <= n; i += 2) {
        const __m256d v = _mm256_loadu_pd(&from[i].X);  // x and y of two points
        const __m256d small = _mm256_cmp_pd(_mm256_andnot_pd(sign, v), half, _CMP_LT_OQ);
        const __m256d sum = _mm256_blendv_pd(_mm256_add_pd(v, half), _mm256_setzero_pd(), small);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&to[i]), _mm256_cvttpd_epi32(sum));
    }
    RoundRunPlain(from + i, to + i, n - i);
}

// Four points a register, x in the even lanes and y in the odd ones.
__attribute__((target("avx2"))) void Widen(const TPoint* points, int32_t n, TPoint& lo, TPoint& hi) {
    int32_t i = 0;
    if (n >= 4) {
        const __m256i startLo = _mm256_set_epi32(lo.Y, lo.X, lo.Y, lo.X, lo.Y, lo.X, lo.Y, lo.X);
        const __m256i startHi = _mm256_set_epi32(hi.Y, hi.X, hi.Y, hi.X, hi.Y, hi.X, hi.Y, hi.X);
        __m256i low = startLo, high = startHi;
        for (; i + 4 <= n; i += 4) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&points[i]));
            low = _mm256_min_epi32(low, v);
            high = _mm256_max_epi32(high, v);
        }
        // Folded onto one point's two lanes: halves, then pairs.
        __m128i l = _mm_min_epi32(_mm256_castsi256_si128(low), _mm256_extracti128_si256(low, 1));
        __m128i h = _mm_max_epi32(_mm256_castsi256_si128(high), _mm256_extracti128_si256(high, 1));
        l = _mm_min_epi32(l, _mm_unpackhi_epi64(l, l));
        h = _mm_max_epi32(h, _mm_unpackhi_epi64(h, h));
        lo = {_mm_cvtsi128_si32(l), _mm_extract_epi32(l, 1)};
        hi = {_mm_cvtsi128_si32(h), _mm_extract_epi32(h, 1)};
    }
    WidenBoundsPlain(points + i, n - i, lo, hi);
}

}  // namespace

bool WidenBoundsVectorised(const TPoint* points, int32_t n, TPoint& lo, TPoint& hi) {
    static const bool has = __builtin_cpu_supports("avx2");
    if (!has) return false;
    Widen(points, n, lo, hi);
    return true;
}

bool RoundRunVectorised(const TPointF* from, TPoint* to, int32_t n) {
    static const bool has = __builtin_cpu_supports("avx2");
    if (!has) return false;
    Run(from, to, n);
    return true;
}

}  // namespace lumask

#else

namespace lumask {

bool RoundRunVectorised(const TPointF*, TPoint*, int32_t) { return false; }
bool WidenBoundsVectorised(const TPoint*, int32_t, TPoint&, TPoint&) { return false; }

}  // namespace lumask

#endif
