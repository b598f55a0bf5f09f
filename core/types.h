// SPDX-License-Identifier: MIT
// The point types shared by the whole program, in client pixels of the main
// window (origin top left, y downwards).
#pragma once

#include <cstdint>
#include "zeroed.h"

namespace lumask {

struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TPointF {
    double X = 0.0;
    double Y = 0.0;
    friend bool operator==(const TPointF&, const TPointF&) = default;
};

// Zero where never written, without touching it (zeroed.h).
using TPointArrayF = TZeroedVector<TPointF>;

}  // namespace lumask
