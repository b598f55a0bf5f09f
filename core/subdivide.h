// Corner-cutting subdivision of the closed corner polygon.
#pragma once

#include <cstdint>

namespace lumask {

// Each pass replaces every edge by two points near its quarter points, so a
// pass doubles the point count. Reads Corners[0 .. WorkCount-1]; leaves the
// result in NextPts and, identically, in WorkPts, with WorkCount its length.
// Precondition: WorkCount == CornerCount >= 2.
//
// Passes below 1 give the polygon itself. Passes whose result would not fit
// the PointCapacity buffers are not run: the result is that of the last pass
// that fits.
void Subdivide(int32_t passes);

// How many of the requested passes fit the buffers for `points` start points.
int32_t PassesThatFit(int32_t points, int32_t passes);

}  // namespace lumask
