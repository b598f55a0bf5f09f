// SPDX-License-Identifier: MIT
// Corner cutting on IEEE doubles, for rings and lines of real coordinates.
//
// Each edge a -> b is cut at its quarter points, every coordinate on its
// own, as
//
//     d = b - a,   q = a + d * 0.25,   r = b - d * 0.25
//
// in exactly that order: this is the arithmetic of the database smoothing
// that stored geometries are compared with, to the last bit, signed zeros
// included (a + (b - a) * 0.75 or 0.75 * a + 0.25 * b differ from it in the
// last bit of about one coordinate in twelve).
//
// A point is `dims` doubles one after another (x, y, then z and/or m:
// 2 to MaxDims); a ring or line is its points one after another. Every
// coordinate of a point is cut the same way, so z and m are smoothed with
// x and y.
//
// Plain C++; no toolkit.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace lumask {

inline constexpr int MinDims = 2;
inline constexpr int MaxDims = 4;

// One pass on a closed ring of n >= 2 stored points whose last point closes
// it (repeats the first in x and y; its other coordinates are taken as they
// are stored): each of the n - 1 edges gives q then r, and the first point
// again closes the result, 2n - 1 points in all. The ring starts at its
// first edge's q.
void CutRing(std::span<const double> ring, int dims, std::vector<double>& out);

// One pass on an open line of n >= 2 points, its ends kept: the first edge
// gives only its r and the last only its q (a line of one edge stays as it
// is), the edges between both, 2n - 2 points in all.
void CutLine(std::span<const double> line, int dims, std::vector<double>& out);

// `passes` passes (none below 1) of CutRing or CutLine, the result in
// `out`; `scratch` holds the passes between. The points after p passes of
// a ring of n stored points: (n - 1) * 2^p + 1; of a line: (n - 2) * 2^p + 2.
void SmoothRing(std::span<const double> ring, int dims, int32_t passes, std::vector<double>& out,
                std::vector<double>& scratch);
void SmoothLine(std::span<const double> line, int dims, int32_t passes, std::vector<double>& out,
                std::vector<double>& scratch);

// The points a ring of n stored points or a line of n points has after
// `passes` passes, or -1 where that passes `limit`.
int64_t RingPointsAfter(int64_t n, int32_t passes, int64_t limit);
int64_t LinePointsAfter(int64_t n, int32_t passes, int64_t limit);

}  // namespace lumask
