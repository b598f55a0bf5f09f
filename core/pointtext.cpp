// SPDX-License-Identifier: MIT
#include "pointtext.h"

#include "subdivide.h"

namespace lumask {

void DigitWordsPlain(const TPoint* points, size_t n, uint64_t* words) {
    for (size_t i = 0; i < n; ++i)
        for (const int32_t v : {points[i].X, points[i].Y}) {
            // Negated as unsigned, since -v would overflow for INT32_MIN; this way it gives
            // 2147483648, which then fails the eight-digit test and stores 0.
            const uint32_t u = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
            *words++ = u < 100000000 ? pointtext::EightDigits(u) : 0;
        }
}

void DigitWords(const TPoint* points, size_t n, uint64_t* words) {
    // Falls through to the plain loop when the vectorised path is off or returns false, so `words`
    // is filled either way.
    if (VectorisedSubdivisionInUse() && DigitWordsVectorised(points, n, words)) return;
    DigitWordsPlain(points, n, words);
}

}  // namespace lumask
