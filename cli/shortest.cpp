// SPDX-License-Identifier: MIT
#include "shortest.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// Dragonbox's shortest decimal, as the formatting library uses it: header
// only (fmt::fmt-header-only), so that it inlines here, and with its full
// table of powers (10 kB), which is a third faster than the compressed one.
#define FMT_USE_FULL_CACHE_DRAGONBOX 1
#include <fmt/format.h>

#include "pointtext.h"

namespace lumask {

namespace {

// The eight decimal digits of v < 10^8 as text at `to`, leading zeros kept.
inline void EightDigits(char* to, uint32_t v) {
    pointtext::StoreLowFirst(to, pointtext::EightDigits(v) + 0x3030303030303030u);
}

constexpr uint64_t Powers[] = {1,
                               10,
                               100,
                               1000,
                               10000,
                               100000,
                               1000000,
                               10000000,
                               100000000,
                               1000000000,
                               10000000000,
                               100000000000,
                               1000000000000,
                               10000000000000,
                               100000000000000,
                               1000000000000000,
                               10000000000000000,
                               100000000000000000};

inline int DigitCount(uint64_t v) {
    const int guess = (std::bit_width(v) * 1233) >> 12;  // about log10 of the highest bit
    return guess + (v >= Powers[guess]);
}

// Beyond this the fixed form of an integer is its exact value, which
// std::to_chars writes digit by digit ("123456789012345683968" where the
// shortest digits are 12345678901234568): those go to it.
constexpr double Exact = 9007199254740992.0;  // 2^53

}  // namespace

void ShortestDecimals(const double* values, size_t count, TShortest* decimals) {
    for (size_t i = 0; i < count; ++i) {
        const double magnitude = std::abs(values[i]);
        TShortest& to = decimals[i];
        to.value = values[i];
        to.significand = 0;
        if (magnitude < Exact && magnitude != 0) {
            const auto decimal = fmt::detail::dragonbox::to_decimal(magnitude);
            to.significand = decimal.significand;
            to.exponent = decimal.exponent;
        }
    }
}

char* WriteShortest(char* to, const TShortest& decimal) {
    const uint64_t d = decimal.significand;  // at most 17 digits, no trailing zero
    if (d == 0) {
        if (decimal.value != 0) return std::to_chars(to, to + ShortestRoom, decimal.value).ptr;
        if (std::signbit(decimal.value)) *to++ = '-';
        *to = '0';
        return to + 1;
    }
    if (decimal.value < 0) *to++ = '-';
    const int e = decimal.exponent;  // the value is d * 10^e
    const int n = DigitCount(d);
    const int x = n - 1 + e;  // the scientific form's exponent

    // The 17 digits of d, leading zeros kept; its own n from s on. The
    // copies below take 16 or 24 bytes whatever they need, so the rest of
    // the array is there to be copied.
    char digits[48] = {};
    const uint64_t upper = d / 100000000;
    digits[0] = char('0' + upper / 100000000);
    EightDigits(digits + 1, uint32_t(upper % 100000000));
    EightDigits(digits + 9, uint32_t(d % 100000000));
    const char* const s = digits + 17 - n;

    const int scientific = n + (n > 1) + (std::abs(x) >= 100 ? 5 : 4);  // "d.ddde+XX"
    const int fixed = e >= 0 ? n + e : x >= 0 ? n + 1 : n + 1 - x;
    if (fixed <= scientific) {
        if (e >= 0) {  // an integer below 2^53: at most 16 digits
            std::memcpy(to, s, 16);
            std::memcpy(to + n, "0000000000000000", 16);
            return to + n + e;
        }
        if (x >= 0) {  // the point among the digits: at most 16 on either side
            std::memcpy(to, s, 16);
            to[x + 1] = '.';
            std::memcpy(to + x + 2, s + x + 1, 16);
            return to + n + 1;
        }
        // "0." and at most three zeros (more and the scientific form is shorter).
        std::memcpy(to, "0.000000", 8);
        std::memcpy(to + 1 - x, s, 24);
        return to + n + 1 - x;
    }
    to[0] = s[0];
    char* end = to + 1;
    if (n > 1) {
        to[1] = '.';
        std::memcpy(to + 2, s + 1, 16);
        end = to + n + 1;
    }
    end[0] = 'e';
    end[1] = x < 0 ? '-' : '+';
    unsigned power = unsigned(std::abs(x));
    end += 2;
    if (power >= 100) {
        *end++ = char('0' + power / 100);
        power %= 100;
    }
    end[0] = char('0' + power / 10);
    end[1] = char('0' + power % 10);
    return end + 2;
}

char* ShortestDouble(char* to, double value) {
    TShortest decimal;
    ShortestDecimals(&value, 1, &decimal);
    return WriteShortest(to, decimal);
}

}  // namespace lumask
