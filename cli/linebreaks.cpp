// SPDX-License-Identifier: MIT
#include "linebreaks.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lumask {

size_t CountLineBreaks(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    size_t count = 0;
#if defined(__SSE2__)
    // Each lane counts its matches in a byte, for at most 255 blocks; then
    // the lanes are summed.
    const __m128i lf = _mm_set1_epi8('\n');
    while (end - p >= 16) {
        const size_t blocks = std::min<size_t>(size_t(end - p) / 16, 255);
        __m128i lanes = _mm_setzero_si128();
        for (size_t b = 0; b < blocks; ++b, p += 16)
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), lf));
        const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
        count += size_t(_mm_cvtsi128_si32(sums)) + size_t(_mm_extract_epi16(sums, 4));
    }
#endif
    for (; p < end; ++p) count += *p == '\n';
    return count;
}

}  // namespace lumask
