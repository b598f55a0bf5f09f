// SPDX-License-Identifier: MIT
// DigitWordsPlain eight coordinates at a time: EightDigits' splits, a
// division by 10,000 and the products that stand for divisions by 100 and
// by 10, in every lane at once; the digits of each coordinate then moved
// into a 64-bit lane of their own, in the coordinates' order. The function
// carries its own target attribute, so the file builds for any x86-64 and
// the loop runs only where the processor has AVX2.
#include "pointtext.h"

#if defined(__x86_64__) && defined(__GNUC__)

#include <immintrin.h>

namespace lumask {

namespace {

// The eight digits of eight magnitudes below 10^8, as EightDigits gives
// them, into words[0 .. 7].
__attribute__((target("avx2"))) inline void EightWords(__m256i u, uint64_t* words) {
    // u / 10000, exact below 2^27: (u * ceil(2^40 / 10^4)) >> 40, the
    // even lanes and the odd ones apart, as the product is 32 by 32 bits.
    const __m256i magic = _mm256_set1_epi64x(109951163);
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(u, magic), 40);
    const __m256i odd = _mm256_srli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(u, 32), magic), 40);
    const __m256i high = _mm256_or_si256(even, _mm256_slli_epi64(odd, 32));
    const __m256i low = _mm256_sub_epi32(u, _mm256_mullo_epi32(high, _mm256_set1_epi32(10000)));
    // Sixteen-bit lanes of four digits each, the first four of a coordinate first.
    const __m256i fours = _mm256_or_si256(high, _mm256_slli_epi32(low, 16));
    // w / 100 = (w * 5243) >> 19 below 43,699; then a byte each pair.
    const __m256i hundreds = _mm256_srli_epi16(_mm256_mulhi_epu16(fours, _mm256_set1_epi16(5243)), 3);
    const __m256i rest = _mm256_sub_epi16(fours, _mm256_mullo_epi16(hundreds, _mm256_set1_epi16(100)));
    // Each pair into its digits, b / 10 = (b * 103) >> 10 below 179: the
    // first pair of each lane (hundreds) and the second (rest) apart.
    const __m256i ten = _mm256_set1_epi16(10), k103 = _mm256_set1_epi16(103);
    const __m256i tensA = _mm256_srli_epi16(_mm256_mullo_epi16(hundreds, k103), 10);
    const __m256i a = _mm256_or_si256(tensA, _mm256_slli_epi16(_mm256_sub_epi16(hundreds, _mm256_mullo_epi16(tensA, ten)), 8));
    const __m256i tensB = _mm256_srli_epi16(_mm256_mullo_epi16(rest, k103), 10);
    const __m256i b = _mm256_or_si256(tensB, _mm256_slli_epi16(_mm256_sub_epi16(rest, _mm256_mullo_epi16(tensB, ten)), 8));
    // Coordinate k's digits are a and b of lanes 2k and 2k + 1, in the
    // order a, b, a, b: interleaved, a 128-bit half holds coordinates 0, 1
    // (low) and 2, 3 (high) of its four.
    const __m256i low2 = _mm256_unpacklo_epi16(a, b), high2 = _mm256_unpackhi_epi16(a, b);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(words), _mm256_permute2x128_si256(low2, high2, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(words + 4), _mm256_permute2x128_si256(low2, high2, 0x31));
}

__attribute__((target("avx2"))) void Run(const TPoint* points, size_t n, uint64_t* words) {
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&points[i]));
        EightWords(_mm256_abs_epi32(v), words + 2 * i);
    }
    DigitWordsPlain(points + i, n - i, words + 2 * i);
}

}  // namespace

bool DigitWordsVectorised(const TPoint* points, size_t n, uint64_t* words) {
    static const bool has = __builtin_cpu_supports("avx2");
    if (!has) return false;
    Run(points, n, words);
    return true;
}

}  // namespace lumask

#else

namespace lumask {

bool DigitWordsVectorised(const TPoint*, size_t, uint64_t*) { return false; }

}  // namespace lumask

#endif
