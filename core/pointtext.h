// SPDX-License-Identifier: MIT
// The text of a point: a coordinate's decimal digits, as "%d" gives them,
// and the points file's "x, y" CR LF line. The one formatter of the
// window's result list and of lumask-smooth's writers.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "types.h"

namespace lumask {

// The longest line, "-2147483648, -2147483648\r\n".
inline constexpr size_t LongestPointLine = 26;

namespace pointtext {

// The decimal digits of 0 .. 999, then their count in the fourth byte: one
// load and one store write a coordinate of the drawing area.
struct TSmallNumbers {
    char entry[1000][4];
    constexpr TSmallNumbers() : entry() {
        for (int v = 0; v < 1000; ++v) {
            int n = 0;
            if (v >= 100) entry[v][n++] = static_cast<char>('0' + v / 100);
            if (v >= 10) entry[v][n++] = static_cast<char>('0' + v / 10 % 10);
            entry[v][n++] = static_cast<char>('0' + v % 10);
            entry[v][3] = static_cast<char>(n);
        }
    }
};
inline constexpr TSmallNumbers SmallNumbers;

// The eight decimal digits of v < 10^8, leading zeros included, as the
// bytes of a word, the first digit in its lowest byte, each digit's value
// (not yet its character). Two digits' split at a time in every lane at
// once: v into halves of four digits by a division, each half into two
// pairs by a product that stands for a division by 100 below 43,699, each
// pair into its digits by one that stands for a division by 10 below 179.
inline uint64_t EightDigits(uint32_t v) {
    const uint64_t high = v / 10000, low = v % 10000;
    uint64_t x = high | low << 32;
    const uint64_t hundreds = (x * 10486 >> 20) & 0x0000007F0000007Fu;
    x = hundreds | (x - hundreds * 100) << 16;
    const uint64_t tens = (x * 103 >> 10) & 0x000F000F000F000Fu;
    return tens | (x - tens * 10) << 8;
}

// Stores the word's bytes from its lowest on, as a little-endian machine
// stores it.
inline void StoreLowFirst(char* p, uint64_t word) {
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    std::memcpy(p, &word, 8);
}

// The number of decimal digits of u > 0, from its bit length, apart from
// the digits themselves: a caller's next address does not wait for them.
inline int DigitCount(uint32_t u) {
    static constexpr uint32_t Powers[] = {1,      10,      100,      1000,      10000,
                                          100000, 1000000, 10000000, 100000000, 1000000000};
    const int log = (32 - __builtin_clz(u)) * 1233 >> 12;  // log10 of the bit length's power, or one less
    return log + 1 - (u < Powers[log]);
}

}  // namespace pointtext

// The plain decimal form of v, as "%d" gives it, at p, which has room for
// 12 bytes (some past the digits are written over); returns its end. The
// digits are formed in a register and stored in one or two pieces, with
// no loop and no branch on their count: about a byte's copy a digit.
inline char* FormatInt(char* p, int32_t v) {
    if (static_cast<uint32_t>(v) < 1000) {
        const char* e = pointtext::SmallNumbers.entry[v];
        std::memcpy(p, e, 4);  // the count byte is overwritten or lies past the end
        return p + e[3];
    }
    *p = '-';
    p += v < 0;
    const uint32_t u = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
    constexpr uint64_t Zeros = 0x3030303030303030u;
    if (u >= 100000000) {
        // Ten digits at most: the first one or two, then eight.
        const uint32_t top = u / 100000000;
        const char* e = pointtext::SmallNumbers.entry[top];
        std::memcpy(p, e, 4);
        p += e[3];
        pointtext::StoreLowFirst(p, pointtext::EightDigits(u - top * 100000000) + Zeros);
        return p + 8;
    }
    // The eight digits less the leading zeros, which lie in the low bytes.
    const int digits = pointtext::DigitCount(u);
    pointtext::StoreLowFirst(p, (pointtext::EightDigits(u) + Zeros) >> (8 * (8 - digits)));
    return p + digits;
}

// Whether both coordinates have three digits, as the window's common line
// has, and the machine stores a word's low byte first, as the word of
// ThreeDigitHead is laid out.
inline bool ThreeDigits(int32_t x, int32_t y) {
    return std::endian::native == std::endian::little && static_cast<uint32_t>(x) - 100u < 900u &&
           static_cast<uint32_t>(y) - 100u < 900u;
}

// "xxx, yyy" for two three-digit coordinates, in the eight bytes of a word.
inline uint64_t ThreeDigitHead(int32_t x, int32_t y) {
    uint32_t dx, dy;
    std::memcpy(&dx, pointtext::SmallNumbers.entry[x], 4);
    std::memcpy(&dy, pointtext::SmallNumbers.entry[y], 4);
    return uint64_t(dx & 0xFFFFFF) | (uint64_t(',' | (' ' << 8)) << 24) | (uint64_t(dy & 0xFFFFFF) << 40);
}

// Writes the line "x, y" and its CR LF at p, which has room for
// LongestPointLine + 6 characters, and returns its end. The common line of
// the window, two three-digit coordinates, is assembled in a register and
// stored in one piece: formed byte by byte, a later copy's load would wait
// for the small stores to drain.
inline char* FormatPointLine(char* p, int32_t x, int32_t y) {
    if (ThreeDigits(x, y)) {
        const uint64_t head = ThreeDigitHead(x, y);
        std::memcpy(p, &head, 8);
        std::memcpy(p + 8, "\r\n", 2);
        return p + 10;
    }
    p = FormatInt(p, x);
    std::memcpy(p, ", ", 2);
    p = FormatInt(p + 2, y);
    std::memcpy(p, "\r\n", 2);
    return p + 2;
}

// A run of points at once, for lumask-smooth's writers: each coordinate's
// EightDigits computed for many points together, vectorised where the
// subdivision's vectorised path is in use, then each number stored in one
// piece behind the one before.

// words[2i] and words[2i + 1]: EightDigits of |X| and |Y| of points[i], for
// i < n; any value for a coordinate of 10^8 or more in magnitude, which
// PutDigits does not read.
void DigitWordsPlain(const TPoint* points, size_t n, uint64_t* words);
// The same with AVX2; returns false, having done nothing, where the
// processor lacks it.
bool DigitWordsVectorised(const TPoint* points, size_t n, uint64_t* words);
void DigitWords(const TPoint* points, size_t n, uint64_t* words);

// FormatInt's text of v at p (the same room), from `word`, DigitWords' for v.
inline char* PutDigits(char* p, int32_t v, uint64_t word) {
    const uint32_t u = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
    if (u >= 100000000) return FormatInt(p, v);
    *p = '-';
    p += v < 0;
    // The leading zeros lie in the low bytes; 0 keeps its last digit.
    const int zeros = __builtin_ctzll(word | uint64_t{1} << 56) / 8;
    pointtext::StoreLowFirst(p, (word + 0x3030303030303030u) >> (8 * zeros));
    return p + (8 - zeros);
}

// How a run's points are written: x, `between`, y, `after`, each of the two
// one or two bytes.
struct TPointForm {
    char between[2];
    uint8_t betweenLength;
    char after[2];
    uint8_t afterLength;
};
// The points file's "x, y" CR LF.
inline constexpr TPointForm PointLineForm = {{',', ' '}, 2, {'\r', '\n'}, 2};

// points[0 .. n-1] in `form` at `out`, which has room for n *
// LongestPointLine + 6 bytes; returns the end.
inline char* FormatPointRun(const TPoint* points, size_t n, char* out, const TPointForm& form) {
    constexpr size_t Chunk = 64;
    uint64_t words[2 * Chunk];
    char* p = out;
    for (size_t first = 0; first < n; first += Chunk) {
        const size_t m = n - first < Chunk ? n - first : Chunk;
        bool allThree = true;
        for (size_t i = 0; i < m; ++i) allThree &= ThreeDigits(points[first + i].X, points[first + i].Y);
        if (!allThree) DigitWords(points + first, m, words);
        for (size_t i = 0; i < m; ++i) {
            const TPoint q = points[first + i];
            if (ThreeDigits(q.X, q.Y)) {
                // The window's common point: each number one store from the table.
                std::memcpy(p, pointtext::SmallNumbers.entry[q.X], 4);
                std::memcpy(p + 3, form.between, 2);
                p += 3 + form.betweenLength;
                std::memcpy(p, pointtext::SmallNumbers.entry[q.Y], 4);
                std::memcpy(p + 3, form.after, 2);
                p += 3 + form.afterLength;
                continue;
            }
            p = PutDigits(p, q.X, words[2 * i]);
            std::memcpy(p, form.between, 2);
            p = PutDigits(p + form.betweenLength, q.Y, words[2 * i + 1]);
            std::memcpy(p, form.after, 2);
            p += form.afterLength;
        }
    }
    return p;
}

}  // namespace lumask
