// SPDX-License-Identifier: MIT
// Doubles shown and compared exactly, for the tests that hold a vectorised
// path to the bits of the plain one.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include "types.h"

namespace lumask {

// The exact value in hexadecimal floating point ("%a").
inline std::string Hex(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%a", v);
    return buf;
}

// Equal in every bit: -0 differs from +0, and a NaN equals itself.
inline bool SameBits(const TPointF& a, const TPointF& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace lumask
