// SPDX-License-Identifier: MIT
// The text of a point: a coordinate's decimal digits, as "%d" gives them,
// and the points file's "x, y" CR LF line. The one formatter of the
// window's result list and of lumask-smooth's writers.
#pragma once

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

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

}  // namespace pointtext

// The plain decimal form of v, as "%d" gives it, at p (which has room for
// 11 characters plus 1); returns its end.
inline char* FormatInt(char* p, int32_t v) {
    if (static_cast<uint32_t>(v) < 1000) {
        const char* e = pointtext::SmallNumbers.entry[v];
        std::memcpy(p, e, 4);  // the count byte is overwritten or lies past the end
        return p + e[3];
    }
    return std::to_chars(p, p + 11, v).ptr;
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

}  // namespace lumask
