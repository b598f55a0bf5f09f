// SPDX-License-Identifier: MIT
// Real coordinates as text: read in every notation that geometry writers
// use, written in the shortest form that reads back to the same double.
//
// Plain C++; no toolkit.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "shortest.h"

namespace lumask {

enum class TDoubleRead { Ok, NotANumber, NotFinite, OutOfRange };

// Reads the whole of `text` as a double, correctly rounded: an optional "+"
// or "-", decimal digits with an optional "." among or after or before
// them ("12", "12.5", "12.", ".5"), and an optional exponent ("e" or "E",
// an optional sign, digits). "NaN", "inf" and "infinity" in any case, with
// a sign or not, give NotFinite; a magnitude that rounds beyond the largest
// double gives OutOfRange; one too small for the smallest rounds to the
// nearest double (a subnormal or a zero of its sign), as the C library and
// the databases read it. Anything else (blanks, hex, a lone "." or "e5")
// gives NotANumber.
TDoubleRead ReadDouble(std::string_view text, double& value);

// The words of a message for what ReadDouble found, and the text, quoted.
std::string DoubleReadText(TDoubleRead what, std::string_view text);

// The longest text WriteDouble writes ("-2.2250738585072014e-308").
inline constexpr size_t MaxDoubleText = 24;
// The room WriteDouble needs at `to`, some of it scratch past the text.
inline constexpr size_t DoubleRoom = ShortestRoom;

// Writes a finite `value` at `to` in the shortest form that reads back to
// the same double (std::to_chars: "0.5", "-0", "1e+22", "1e-05",
// "13.40375"), which is a valid JSON number and a WKT one; returns the end.
// `to` has room for DoubleRoom bytes.
inline char* WriteDouble(char* to, double value) { return ShortestDouble(to, value); }
void AppendDouble(std::string& text, double value);

// How a path's points are written: `between` two points, `open` and
// `close` round each (0: nothing), `inside` between its coordinates.
struct TPointForm {
    char between, open, inside, close;
};
inline constexpr TPointForm WktPoints{',', 0, ' ', 0};      // "1 2,3 4"
inline constexpr TPointForm JsonPoints{',', '[', ',', ']'};  // "[1,2],[3,4]"

// The room WritePoints needs for `count` coordinates.
constexpr size_t PointsRoom(size_t count) { return count * (MaxDoubleText + 3) + DoubleRoom; }

// Writes the points of `dims` coordinates each in `c` at `to` as WriteDouble
// writes each number; returns the end.
char* WritePoints(char* to, std::span<const double> c, size_t dims, const TPointForm& form);

}  // namespace lumask
