// SPDX-License-Identifier: MIT
// Doubles written in the shortest form that reads back to them, the same
// bytes as std::to_chars(first, last, value) writes, in half its time: an
// output point of real coordinates is two to four of these, and they were
// most of a run's time.
//
// The decimal of a number and its text are found in two steps, so that a
// run of numbers finds all its decimals in one loop, whose iterations the
// processor overlaps, before it writes any.
//
// Plain C++; no toolkit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lumask {

// The room WriteShortest needs at `to`: it copies digits in fixed-size
// pieces and may write scratch anywhere in it past the text's end. The
// text itself is at most 24 bytes ("-2.2250738585072014e-308").
inline constexpr size_t ShortestRoom = 40;

// A finite double's shortest decimal, significand * 10^exponent; a
// significand of 0 where the text is left to std::to_chars (zeros and
// magnitudes from 2^53 on, whose fixed form is their exact value).
struct TShortest {
    uint64_t significand;
    int32_t exponent;
    double value;
};

// The decimals of values[0] to values[count - 1], all finite.
void ShortestDecimals(const double* values, size_t count, TShortest* decimals);

// Writes the number at `to` as std::to_chars with no format and no
// precision writes it: the fewer characters of fixed and scientific
// notation, fixed where they tie ("0.5", "-0", "1e+22", "1e-05",
// "13.40375", "123456"); returns the end.
char* WriteShortest(char* to, const TShortest& decimal);

// Both for one number.
char* ShortestDouble(char* to, double value);

}  // namespace lumask
