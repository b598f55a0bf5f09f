// SPDX-License-Identifier: MIT
// Corner-cutting subdivision of the closed corner polygon.
#pragma once

#include <cstdint>

#include "types.h"

namespace lumask {

// Each pass replaces every edge by two points near its quarter points, so a
// pass doubles the point count. Reads Corners[0 .. WorkCount-1]; leaves the
// result in NextPts, with WorkCount its length. The passes take the two
// buffers in turns, one the input and the other the output, with no copy
// between them, so WorkPts is left holding the pass before the last.
// Precondition: WorkCount == CornerCount >= 2.
//
// Passes below 1 give the polygon itself. Passes whose result would not fit
// the PointCapacity buffers are not run: the result is that of the last pass
// that fits.
void Subdivide(int32_t passes);

// Whether the vectorised paths may run where the processor has AVX2 and FMA
// (on by default): the subdivision's passes, and with them the rounding of
// a run of result points and the bounds of a run (roundrun.h), which the
// incremental refresh uses. Each vectorised path gives what its plain one
// gives, the same doubles and the same errors after the same output;
// switching them off lets the tests run the plain paths alone, or compare
// the two.
void SetVectorisedSubdivision(bool enabled);
// Whether passes take the vectorised path now: switched on, and the
// processor has it.
bool VectorisedSubdivisionInUse();

// How many of the requested passes fit the buffers for `points` start points.
int32_t PassesThatFit(int32_t points, int32_t passes);

// Subdivide's passes on buffers of the caller's own, for callers that smooth
// many polygons, several at a time: corners[0 .. n-1] (2 <= n <=
// PointCapacity) through PassesThatFit(n, passes) passes, the result left in
// next[0 .. (n << run) - 1]. `work` and `next` each hold n << run points.
// Touches no shared state but `count`, which, where given, is set to the
// point count after each pass completes, so that a pass that throws leaves
// it at the passes done. Returns the passes run.
int32_t SubdivideInto(const TPoint* corners, int32_t n, int32_t passes, TPointF* work, TPointF* next,
                      int32_t* count = nullptr);

// SubdivideInto for buffers with room for two points more than each pass
// makes, (n << run) + 2 each: every pass's points are followed by copies of
// its first two, so that the vectorised pass runs on to the polygon's last
// edge without the wrap round to point 0 as a step of its own, which a
// small polygon's passes would spend most of their time on. The same
// doubles, and the same errors at the same edges.
int32_t SubdivideIntoPadded(const TPoint* corners, int32_t n, int32_t passes, TPointF* work, TPointF* next);

// The corner cut on an open line, for the shared boundaries of a coverage:
// the same cut of each edge as the closed polygon's (CutEdge), on the line's
// n - 1 edges only, so a pass makes 2n - 2 points of n. An end that is kept
// stays where it is: the first edge gives its second point only, after the
// line's first point, and the last edge its first point only, before the
// line's last point, so that the lines that meet at a kept end all still
// meet there. An end that is not kept is cut as the closed polygon's edges
// are: a part of a longer line, cut alone, gives exactly that line's points
// there, which is what lets a long line be checked a piece at a time.
//
// points[0 .. n-1] (2 <= n) through `passes` passes (none below 1), the
// result left in next[0 .. LinePointsAfterCut(n, passes) - 1]; `work` and
// `next` each hold one point more than that. Raises the errors CutEdge
// raises, at the same edge on either path.
void SubdivideLineInto(const TPoint* points, int32_t n, int32_t passes, bool keepFirst, bool keepLast,
                       TPointF* work, TPointF* next);
// The points a line of n points has after `passes` passes: (n - 2) 2^passes + 2.
int64_t LinePointsAfterCut(int64_t n, int32_t passes);
// The most of `passes` that keep a line of n points within PointCapacity,
// as PassesThatFit does for a closed polygon.
int32_t LinePassesThatFit(int32_t points, int32_t passes);

// Edges first .. end-1 of one pass over the closed polygon work[0 .. n-1]
// into next, on the path the switch above chooses: what Subdivide runs for
// each pass (first 0, end n).
void CutEdges(const TPointF* work, TPointF* next, int32_t n, int32_t first, int32_t end);

// How many times Subdivide has written the buffers, so that a keeper of a
// result in NextPts can tell that it was overwritten since.
uint64_t SubdivisionRuns();

}  // namespace lumask
