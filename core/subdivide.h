// SPDX-License-Identifier: MIT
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

// Whether the passes may take the vectorised path where the processor has
// AVX2 and FMA (on by default). Both paths give the same doubles and raise
// the same errors after the same output; switching it off lets the tests
// run the plain path alone, or compare the two.
void SetVectorisedSubdivision(bool enabled);
// Whether passes take the vectorised path now: switched on, and the
// processor has it.
bool VectorisedSubdivisionInUse();

// How many of the requested passes fit the buffers for `points` start points.
int32_t PassesThatFit(int32_t points, int32_t passes);

}  // namespace lumask
