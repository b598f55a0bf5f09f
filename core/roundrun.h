// SPDX-License-Identifier: MIT
// The coordinate rounding of a run of result points, for points that no
// range test can refuse (every coordinate below 2^30 in magnitude, as the
// results of tame corners are: curvepoint.h): RoundCoord without its test,
// and the same four coordinates at a time; and the bounds of a run of
// rounded points, eight coordinates at a time.
#pragma once

#include <cstdint>

#include "types.h"

namespace lumask {

// to[i] = (RoundCoord(from[i].X), RoundCoord(from[i].Y)) for i < n.
void RoundRunPlain(const TPointF* from, TPoint* to, int32_t n);
// The same with AVX2; returns false, having done nothing, where the
// processor lacks it.
bool RoundRunVectorised(const TPointF* from, TPoint* to, int32_t n);
// The vectorised form where the vectorised paths are in use
// (VectorisedSubdivisionInUse, subdivide.h).
void RoundRun(const TPointF* from, TPoint* to, int32_t n);

// Lowers lo and raises hi, coordinate by coordinate, to take in points[i]
// for i < n.
void WidenBoundsPlain(const TPoint* points, int32_t n, TPoint& lo, TPoint& hi);
// The same with AVX2; returns false, having done nothing, where the
// processor lacks it.
bool WidenBoundsVectorised(const TPoint* points, int32_t n, TPoint& lo, TPoint& hi);
// The vectorised form where the vectorised paths are in use.
void WidenBounds(const TPoint* points, int32_t n, TPoint& lo, TPoint& hi);

}  // namespace lumask
