// SPDX-License-Identifier: MIT
#include "roundrun.h"

#include <algorithm>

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

void WidenBoundsPlain(const TPoint* points, int32_t n, TPoint& lo, TPoint& hi) {
    // In locals: `lo` and `hi` might alias the points, which would make
    // every step store them and load them again.
    int32_t minX = lo.X, minY = lo.Y, maxX = hi.X, maxY = hi.Y;
    for (int32_t i = 0; i < n; ++i) {
        minX = std::min(minX, points[i].X);
        minY = std::min(minY, points[i].Y);
        maxX = std::max(maxX, points[i].X);
        maxY = std::max(maxY, points[i].Y);
    }
    lo = {minX, minY};
    hi = {maxX, maxY};
}

void WidenBounds(const TPoint* points, int32_t n, TPoint& lo, TPoint& hi) {
    if (VectorisedSubdivisionInUse() && WidenBoundsVectorised(points, n, lo, hi)) return;
    WidenBoundsPlain(points, n, lo, hi);
}

}  // namespace lumask
