// SPDX-License-Identifier: MIT
#include "subdivide.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "checked.h"
#include "polygon.h"
#include "subdivide_pass.h"

namespace lumask {

// "Stored" values are rounded to double where they are assigned; the rest
// is formed in long double.
void CutEdge(const TPointF* work, TPointF* next, int32_t n, int32_t k) {
    const TPointF h = work[k];
    const TPointF o = work[k + 1 == n ? 0 : k + 1];
    const int32_t ax = RoundCoord(h.X);
    const int32_t ay = RoundCoord(h.Y);
    const int32_t bx = RoundCoord(o.X);
    const int32_t by = RoundCoord(o.Y);
    const double dx = static_cast<double>(static_cast<long double>(o.X) - h.X);
    const double dy = static_cast<double>(static_cast<long double>(o.Y) - h.Y);
    const double ux = static_cast<double>(dx / EdgeDivisor);
    const double uy = static_cast<double>(dy / EdgeDivisor);
    // The midpoint of the rounded endpoints: always a multiple of 1/2.
    const double mx = static_cast<double>(CheckedAdd(ax, bx) / 2.0L);
    const double my = static_cast<double>(CheckedAdd(ay, by) / 2.0L);
    const long double sx = static_cast<long double>(ux) / OffsetDivisor;
    const long double sy = static_cast<long double>(uy) / OffsetDivisor;
    next[2 * k] = {static_cast<double>(mx - sx), static_cast<double>(my - sy)};
    next[2 * k + 1] = {static_cast<double>(sx + mx), static_cast<double>(sy + my)};
}

void CutEdgesPlain(const TPointF* work, TPointF* next, int32_t n, int32_t first, int32_t end) {
    for (int32_t k = first; k < end; ++k) CutEdge(work, next, n, k);
}

namespace {

bool VectorisedEnabled = true;
uint64_t Runs = 0;

}  // namespace

void CutEdges(const TPointF* work, TPointF* next, int32_t n, int32_t first, int32_t end) {
    if (VectorisedEnabled && CutEdgesVectorised(work, next, n, first, end)) return;
    CutEdgesPlain(work, next, n, first, end);
}

uint64_t SubdivisionRuns() { return Runs; }

void SetVectorisedSubdivision(bool enabled) { VectorisedEnabled = enabled; }

bool VectorisedSubdivisionInUse() { return VectorisedEnabled && VectorisedCutAvailable(); }

int32_t PassesThatFit(int32_t points, int32_t passes) {
    int32_t fit = 0;
    int64_t count = points;
    while (fit < passes && count * 2 <= PointCapacity) {
        count *= 2;
        ++fit;
    }
    return fit;
}

int32_t SubdivideInto(const TPoint* corners, int32_t n, int32_t passes, TPointF* work, TPointF* next,
                      int32_t* count) {
    const int32_t run = PassesThatFit(n, passes);
    // Each pass reads one buffer and writes the other, and the next pass
    // reads what it wrote: the corners go to the buffer that makes the last
    // pass write `next`.
    TPointF* from = run % 2 == 0 ? next : work;
    TPointF* to = run % 2 == 0 ? work : next;
    for (int32_t i = 0; i < n; ++i) from[i] = {static_cast<double>(corners[i].X), static_cast<double>(corners[i].Y)};

    if (run == 0) {
        // No pass: the result is the polygon itself, in both buffers.
        std::memcpy(to, from, sizeof(TPointF) * static_cast<size_t>(n));
        return 0;
    }
    for (int32_t p = 0; p < run; ++p) {
        CutEdges(from, to, n, 0, n);
        n *= 2;
        if (count) *count = n;
        std::swap(from, to);
    }
    return run;
}

int32_t SubdivideIntoPadded(const TPoint* corners, int32_t n, int32_t passes, TPointF* work, TPointF* next) {
    const int32_t run = PassesThatFit(n, passes);
    if (run == 0 || !VectorisedSubdivisionInUse()) return SubdivideInto(corners, n, passes, work, next);
    TPointF* from = run % 2 == 0 ? next : work;
    TPointF* to = run % 2 == 0 ? work : next;
    for (int32_t i = 0; i < n; ++i) from[i] = {static_cast<double>(corners[i].X), static_cast<double>(corners[i].Y)};
    for (int32_t p = 0; p < run; ++p) {
        from[n] = from[0];
        from[n + 1] = from[1];
        if (!CutEdgesPaddedVectorised(from, to, n)) CutEdgesPlain(from, to, n, 0, n);
        n *= 2;
        std::swap(from, to);
    }
    return run;
}

int64_t LinePointsAfterCut(int64_t n, int32_t passes) { return ((n - 2) << std::max(passes, 0)) + 2; }

int32_t LinePassesThatFit(int32_t points, int32_t passes) {
    int32_t fit = 0;
    while (fit < passes && LinePointsAfterCut(points, fit + 1) <= PointCapacity) ++fit;
    return fit;
}

void SubdivideLineInto(const TPoint* points, int32_t n, int32_t passes, bool keepFirst, bool keepLast,
                       TPointF* work, TPointF* next) {
    // As in SubdivideInto: the buffer that starts makes the last pass end in `next`.
    const int32_t run = std::max(passes, 0);
    TPointF* from = run % 2 == 0 ? next : work;
    TPointF* to = run % 2 == 0 ? work : next;
    for (int32_t i = 0; i < n; ++i) from[i] = {static_cast<double>(points[i].X), static_cast<double>(points[i].Y)};
    const TPointF first = from[0], last = from[n - 1];
    for (int32_t p = 0; p < run; ++p) {
        // The closing edge (n-1 -> 0) is not cut: it is not a part of the
        // line. The point after the last is room the vectorised pass may
        // read, and given a value only to be one.
        from[n] = from[n - 1];
        if (!VectorisedEnabled || !CutLineEdgesVectorised(from, to, n)) CutEdgesPlain(from, to, n, 0, n - 1);
        n = 2 * n - 2;
        if (keepFirst) to[0] = first;
        if (keepLast) to[n - 1] = last;
        std::swap(from, to);
    }
}

void Subdivide(int32_t passes) {
    CheckIndex(WorkCount - 1, Corners.size());
    CheckIndex(WorkCount - 1, WorkPts.size());
    ++Runs;
    // The buffers may be shorter than PointCapacity (the command sizes them
    // to its input); the passes write through raw pointers.
    const int64_t last = (int64_t{WorkCount} << PassesThatFit(WorkCount, passes)) - 1;
    CheckIndex(last, WorkPts.size());
    CheckIndex(last, NextPts.size());
    SubdivideInto(Corners.data(), WorkCount, passes, WorkPts.data(), NextPts.data(), &WorkCount);
}

}  // namespace lumask
