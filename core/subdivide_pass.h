// SPDX-License-Identifier: MIT
// One pass of the corner cut, in its two forms: the plain pass in the
// extended arithmetic, and the vectorised pass that gives the same doubles
// faster where the processor allows. Subdivide runs the passes; the tests
// compare the two forms on any buffer contents.
#pragma once

#include <cstdint>

#include "types.h"

namespace lumask {

// The cut is not exact quarter-point cutting, and the difference shows in
// the rounded pixels, so these stay exactly as they are: the edge difference
// is divided by 2.82843 and then by 1.41421, whose product lies a few parts
// in a million below 4; both are held in extended precision.
inline constexpr long double EdgeDivisor = 2.82843L;
inline constexpr long double OffsetDivisor = 1.41421L;

// Edge k of the closed polygon work[0 .. n-1], from point k to point
// (k + 1) mod n, cut into next[2k] and next[2k + 1]. Values the cut stores
// are rounded to double where they are assigned; everything else is formed
// in long double. Raises "Range check error" from the four roundings of the
// endpoints, then "Integer overflow" from the two sums of their rounded
// coordinates, before writing anything.
void CutEdge(const TPointF* work, TPointF* next, int32_t n, int32_t k);

// Edges first .. end-1 of the closed polygon work[0 .. n-1] (0 <= first <=
// end <= n) in order, so a failing edge leaves the entries of the edges
// before it written and none after. A whole pass is edges 0 .. n-1.
void CutEdgesPlain(const TPointF* work, TPointF* next, int32_t n, int32_t first, int32_t end);

// The same edges with the same doubles, the same error and the same entries
// written before it, vectorised with AVX2 and FMA. Returns false, having
// done nothing, where the processor lacks them.
bool CutEdgesVectorised(const TPointF* work, TPointF* next, int32_t n, int32_t first, int32_t end);
// All n edges, where work[n] and work[n + 1] repeat work[0] and work[1]:
// the loads of the last pairs find them there.
bool CutEdgesPaddedVectorised(const TPointF* work, TPointF* next, int32_t n);
// The n - 1 edges of the open line work[0 .. n-1], where work[n] may be
// read (whatever it holds: no result depends on it), so that a short
// line's edges go in pairs too.
bool CutLineEdgesVectorised(const TPointF* work, TPointF* next, int32_t n);
bool VectorisedCutAvailable();

}  // namespace lumask
