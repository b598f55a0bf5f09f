// SPDX-License-Identifier: MIT
#include "incremental.h"

#include <algorithm>
#include <cstring>

#include "curvepoint.h"
#include "pointsplace.h"
#include "polygon.h"
#include "resultlist.h"
#include "roundrun.h"
#include "subdivide.h"

namespace lumask {

namespace {

// The methods below run the same whatever its value; it is only stored and reported, for callers
// to act on.
bool IncrementalEnabled = true;

// Whether corners first .. end-1 are all tame.
bool CornersTame(int32_t first, int32_t end) {
    return std::all_of(Corners.begin() + first, Corners.begin() + end, IsTame);
}

// The % operator takes the sign of i, so with count 8, index -1 gives -1 and is lifted to 7. count
// must be above 0.
int32_t Wrap(int64_t i, int32_t count) {
    const int64_t r = i % count;
    return static_cast<int32_t>(r < 0 ? r + count : r);
}

// The smallest and largest coordinates of points first .. last of a closed
// polygon of count points, first and last taken round its end (first may
// be negative, last count or more); all points if they are that many.
void Bounds(const TPoint* points, int32_t count, int32_t first, int32_t last, TPoint& lo, TPoint& hi) {
    // last is inclusive here. With count 10, first -1 and last 8, n is 10 and start 9: point 9 is
    // read first, then points 0 .. 8 from the front of the array.
    const int32_t n = std::min(last - first + 1, count);
    const int32_t start = Wrap(first, count);
    // Seeded with a real point, so a second piece of length 0 leaves the bounds right.
    lo = hi = points[start];
    const int32_t end = std::min(start + n, count);
    WidenBounds(points + start, end - start, lo, hi);
    WidenBounds(points, std::max(start + n - count, 0), lo, hi);
}

}  // namespace

void SetIncrementalRefresh(bool enabled) { IncrementalEnabled = enabled; }
bool IncrementalRefreshInUse() { return IncrementalEnabled; }

void TPointBlocks::Build(const TPoint* points, int32_t count) {
    m_count = count;
    const size_t blocks = size_t((count + BlockSize - 1) / BlockSize);
    // The vector grows at once to at least the full capacity and never shrinks, so the number of
    // blocks in use follows from m_count, not from its size.
    if (m_boxes.size() < blocks) m_boxes.resize(std::max(blocks, size_t(PointCapacity / BlockSize)));
    for (int32_t b = 0; b < int32_t(blocks); ++b) BuildBlock(points, b);
}

void TPointBlocks::BuildBlock(const TPoint* points, int32_t b) {
    TPoint lo, hi;
    // The neighbour on each side is included so that the lines entering and leaving the block lie
    // within its box. Block 0 reaches back to the last point through index -1.
    Bounds(points, m_count, b * BlockSize - 1, std::min((b + 1) * BlockSize, m_count), lo, hi);
    m_boxes[size_t(b)] = {lo.X, lo.Y, hi.X + 1, hi.Y + 1};
}

// Takes the half-open range first .. last-1, after points already holds the new values.
void TPointBlocks::Update(const TPoint* points, int32_t first, int32_t last) {
    if (first >= last) return;
    const int32_t blocks = (m_count + BlockSize - 1) / BlockSize;
    // A block holds the point before it and the one after it, the last
    // block's being point 0.
    const int32_t from = std::max(first / BlockSize - 1, 0), to = std::min(last / BlockSize, blocks - 1);
    for (int32_t b = from; b <= to; ++b) BuildBlock(points, b);
    if (first == 0) BuildBlock(points, blocks - 1);
    if (last == m_count) BuildBlock(points, 0);
}

// Covers points first .. last-1 and one neighbour on each side, since moving a point also moves
// the lines that join it to them.
TPixelBox TIncrementalRefresh::BoxAround(const TPoint* points, int32_t count, int32_t first, int32_t last,
                                         int32_t reach) {
    TPoint lo, hi;
    Bounds(points, count, first - 1, last, lo, hi);
    return {lo.X - reach, lo.Y - reach, hi.X + reach, hi.Y + reach};
}

// Cuts count edges of level p from edge first, which may be negative; count must not exceed the
// level's size. With 8 points, first -1 and count 3, edge 7 is cut, then edges 0 and 1.
void TIncrementalRefresh::CutLevel(int32_t p, int32_t first, int32_t count) {
    const int32_t n = m_corners << p;
    const TPointF* from = Level(p);
    TPointF* to = Level(p + 1);
    first = Wrap(first, n);
    const int32_t end = first + count;
    CutEdges(from, to, n, first, std::min(end, n));
    if (end > n) CutEdges(from, to, n, 0, end - n);
}

TIncrementalRefresh::TChange TIncrementalRefresh::Rebuild(TResultList& list) {
    const int32_t n = CornerCount;
    if (!CornersTame(0, n)) return {TOutcome::Declined, {}, {}};
    if (m_levels.empty()) {
        // Once, at full size, touching nothing (zeroed.h): no later refresh
        // allocates, and each level takes memory as far as it is used.
        m_levels.resize(2 * size_t(PointCapacity));
        m_lastCorners.resize(PointCapacity);
        m_points.resize(PointCapacity);
    }
    m_corners = n;
    m_count = n << m_run;
    std::copy_n(Corners.begin(), n, m_lastCorners.begin());
    TPointF* level = Level(0);
    for (int32_t i = 0; i < n; ++i) level[i] = {double(Corners[size_t(i)].X), double(Corners[size_t(i)].Y)};
    for (int32_t p = 0; p < m_run; ++p) CutLevel(p, 0, n << p);
    const TPointF* result = Level(m_run);
    ListTameResult(list, result, m_points.data(), m_count);
    std::memcpy(NextPts.data(), result, sizeof(TPointF) * size_t(m_count));
    m_subdivisions = SubdivisionRuns();
    WorkCount = m_count;
    m_cornerBlocks.Build(m_lastCorners.data(), n);
    m_curveBlocks.Build(m_points.data(), m_count);
    m_valid = true;
    return {TOutcome::Rebuilt, {}, {}};
}

TIncrementalRefresh::TChange TIncrementalRefresh::Update(TResultList& list, int32_t passes) {
    const int32_t n = CornerCount;
    if (n < 2) {
        // The scene's marker may fail before the refresh would run.
        if (!CornersTame(0, n)) return {TOutcome::Declined, {}, {}};
        list.Clear();
        WorkCount = n;
        m_valid = false;
        m_count = 0;
        return {TOutcome::Rebuilt, {}, {}};
    }
    const int32_t run = PassesThatFit(n, passes);
    if (!m_valid || n != m_corners || run != m_run) {
        m_valid = false;
        m_run = run;
        return Rebuild(list);
    }
    // The changed corners lo .. hi, checked before anything is written.
    int32_t lo = 0;
    while (lo < n && Corners[size_t(lo)] == m_lastCorners[size_t(lo)]) ++lo;
    int32_t hi = n - 1;
    while (hi > lo && Corners[size_t(hi)] == m_lastCorners[size_t(hi)]) --hi;
    if (lo < n && !CornersTame(lo, hi + 1)) {
        m_valid = false;
        return {TOutcome::Declined, {}, {}};
    }

    // NextPts was overwritten by a subdivision since: it takes the result
    // again, whole.
    if (m_subdivisions != SubdivisionRuns()) {
        std::memcpy(NextPts.data(), Level(m_run), sizeof(TPointF) * size_t(m_count));
        m_subdivisions = SubdivisionRuns();
    }
    WorkCount = m_count;
    if (lo == n) return {TOutcome::Updated, {}, {}};

    TChange change{TOutcome::Updated, BoxAround(m_lastCorners.data(), n, lo, hi + 1, CornerReach), {}};
    TPointF* level = Level(0);
    for (int32_t i = lo; i <= hi; ++i) {
        m_lastCorners[size_t(i)] = Corners[size_t(i)];
        level[i] = {double(Corners[size_t(i)].X), double(Corners[size_t(i)].Y)};
    }
    change.corners = change.corners.United(BoxAround(m_lastCorners.data(), n, lo, hi + 1, CornerReach));
    m_cornerBlocks.Update(m_lastCorners.data(), lo, hi + 1);

    // Points first .. first+count-1 of level p changed: edges first-1 ..
    // first+count-1 are cut again, giving points 2(first-1) .. 2(first+count)-1.
    int64_t first = lo, count = int64_t(hi) - lo + 1;
    for (int32_t p = 0; p < m_run; ++p) {
        const int32_t points = n << p;
        const int64_t edges = std::min<int64_t>(count + 1, points);
        CutLevel(p, edges == points ? 0 : int32_t(first - 1), int32_t(edges));
        first = edges == points ? 0 : Wrap(2 * (first - 1), 2 * points);
        count = 2 * edges;
    }

    // The changed run of the result, in one or two pieces.
    const TPointF* result = Level(m_run);
    const int32_t start = int32_t(first), length = int32_t(std::min<int64_t>(count, m_count));
    change.curve = BoxAround(m_points.data(), m_count, start, start + length, CurveReach);
    const int32_t pieces[2][2] = {{start, std::min(start + length, m_count)},
                                  {0, std::max(start + length - m_count, 0)}};
    for (const auto& piece : pieces) {
        const int32_t a = piece[0], b = piece[1];
        RelistTameRun(list, result, m_points.data(), a, b - a);
        std::copy(result + a, result + b, NextPts.begin() + a);
        m_curveBlocks.Update(m_points.data(), a, b);
    }
    change.curve = change.curve.United(BoxAround(m_points.data(), m_count, start, start + length, CurveReach));
    return change;
}

void TIncrementalRefresh::DrawCurve(TCanvas& canvas, bool vertexCircles) const {
    if (m_count < 2) return;
    const TPoint* pts = m_points.data();
    canvas.SetPenColor(clRed);
    m_curveBlocks.EachCrossing(canvas.Clip(), CurveReach, [&](int32_t first, int32_t last) {
        // A run's first line starts where the point before it lies.
        if (first > 0) canvas.MoveTo(pts[first - 1].X, pts[first - 1].Y);
        for (int32_t i = first; i < last; ++i)
            DrawCurvePoint(canvas, i, pts[i], pts[i > 0 ? i - 1 : 0], pts[i > 1 ? i - 2 : 0], vertexCircles);
    });
    DrawClosingLine(canvas, pts[m_count - 1], pts[0]);
}

void TIncrementalRefresh::DrawAndSave(TCanvas& canvas, TResultList& list, bool vertexCircles,
                                      const TPointsFile& file) const {
    DrawCurve(canvas, vertexCircles);
    if (CornerCount >= 2) SavePointsFile(list, file);
}

}  // namespace lumask
