// SPDX-License-Identifier: MIT
// Checked 32-bit arithmetic, checked indexing and the one coordinate rounding.
//
// The program treats arithmetic overflow and bad indices as failures, never as
// wrap-around: each raises an exception carrying the exact text that the
// window shows in its error box.
#pragma once

#include <cstdint>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace lumask {

// Base of every failure the core raises; what() is the user-visible message.
class CoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class IntOverflowError : public CoreError {
public:
    IntOverflowError() : CoreError("Integer overflow") {}
};

class RangeError : public CoreError {
public:
    RangeError() : CoreError("Range check error") {}
};

[[noreturn]] void ThrowIntOverflow();
[[noreturn]] void ThrowRangeError();

inline int32_t CheckedAdd(int32_t a, int32_t b) {
    int32_t r;
    if (__builtin_add_overflow(a, b, &r)) ThrowIntOverflow();
    return r;
}

inline int32_t CheckedSub(int32_t a, int32_t b) {
    int32_t r;
    if (__builtin_sub_overflow(a, b, &r)) ThrowIntOverflow();
    return r;
}

// Index test for the fixed-size point arrays: 0 <= i < length.
inline void CheckIndex(int64_t i, size_t length) {
    if (i < 0 || static_cast<uint64_t>(i) >= length) ThrowRangeError();
}

template <class Array>
inline auto& At(Array& a, int64_t i) {
    CheckIndex(i, a.size());
    return a[static_cast<size_t>(i)];
}

// The coordinate rounding: truncate value + 1/2 toward zero, the sum formed
// in extended precision (x87 long double, 64-bit significand), so that
// 2.5 -> 3, -2.5 -> -2, -0.6 -> 0 and -10.7 -> -10. A result outside the
// 32-bit range (NaN included) is a range error.
//
// It is computed without long double, because converting an x87 value to an
// integer by truncation costs two control-word loads per conversion (there
// is no fisttp below SSE3), and every point is rounded several times per
// repaint. The result is the same for every double v:
//  - The extended sum s = v + 1/2 is exact for 2^-12 <= |v| < 2^63. From
//    2^52 on, v is an integer and the sum needs bits 2^62 .. 2^-1 at most:
//    64. From 1/2 to 2^52 it needs bits from one above v's top bit down to
//    v's lowest, 52 below the top: 54. From 2^-12 to 1/2 the sum lies in
//    (0, 1) and needs bits 2^-1 down to v's lowest, 2^-64 or above: 64 at
//    most. Below 2^-12 the sum lies within 2^-12 of 1/2, where its rounding
//    moves no truncation; from 2^63 on every v is out of range either way.
//    So RoundCoord(v) is the truncation of the exact v + 1/2.
//  - The extended range test INT32_MIN - 1 < s < INT32_MAX + 1 is thus
//    exactly INT32_MIN - 3/2 < v < INT32_MAX + 1/2, both bounds doubles.
//  - For |v| < 1/2 the exact sum lies in (0, 1): the result is 0.
//  - For v <= -1/2 the double sum v + 1/2 is exact: it is a multiple of
//    v's last bit and smaller than v in magnitude.
//  - For 1/2 <= v < 2^51 the double sum truncates like the exact one. It
//    could differ only by rounding up onto an integer N from below, which
//    needs the exact sum, a multiple of v's last bit u, within half a
//    spacing below N: a spacing of 2u, so a carry into the next binade
//    2^k. But then N >= 2^k + 1 lies more than 1/2 above the sum, which is
//    below 2^k + 1/2.
// The tests hold this equal to the plain long double form on millions of
// values, halves, range boundaries, NaN and infinities included.
inline int32_t RoundCoord(double v) {
    constexpr double Low = double(INT32_MIN) - 1.5;
    constexpr double High = double(INT32_MAX) + 0.5;
    if (!(v > Low && v < High)) ThrowRangeError();
    if (v > -0.5 && v < 0.5) return 0;
    return static_cast<int32_t>(v + 0.5);
}

}  // namespace lumask
