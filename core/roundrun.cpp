// SPDX-License-Identifier: MIT
#include "roundrun.h"

#include "subdivide.h"

namespace lumask {

namespace {

// RoundCoord's own steps below 2^51, where it raises nothing.
int32_t RoundInRange(double v) { return v > -0.5 && v < 0.5 ? 0 : static_cast<int32_t>(v + 0.5); }

}  // namespace

void RoundRunPlain(const TPointF* from, TPoint* to, int32_t n) {
    for (int32_t i = 0; i < n; ++i) to[i] = {RoundInRange(from[i].X), RoundInRange(from[i].Y)};
}

void RoundRun(const TPointF* from, TPoint* to, int32_t n) {
    if (VectorisedSubdivisionInUse() && RoundRunVectorised(from, to, n)) return;
    RoundRunPlain(from, to, n);
}

}  // namespace lumask
