// SPDX-License-Identifier: MIT
// RoundRunPlain four coordinates at a time: the truncation of v + 1/2 in
// double, 0 where |v| < 1/2, the steps RoundCoord takes where it raises
// nothing (checked.h says why they round like the extended sum). The
// function carries its own target attribute, so the file builds for any
// x86-64 and the loop runs only where the processor has AVX2.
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

}  // namespace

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

}  // namespace lumask

#endif
