// SPDX-License-Identifier: MIT
#include "smooth.h"

#include <algorithm>
#include <span>

#include "checked.h"
#include "curvepoint.h"
#include "roundrun.h"

namespace lumask {

// Turns the rings of a grid geometry into smoothed, rounded ones, and counts beforehand the points
// that gives. Both methods take a ring's size from RingPoints, so count and output agree. Real
// coordinates are only counted here, through PointsAfter.
int64_t TGridSmoother::Points(const TGeometry& g) const {
    if (g.Kind == TGeometryKind::Real) return PointsAfter(g.Real, m_passes);
    int64_t points = 0;
    for (size_t ring = 0; ring < g.Paths(); ++ring) points += int64_t(RingPoints(int32_t(g.Path(ring).size())));
    return points;
}

int32_t TGridSmoother::Smooth(const TGeometry& g, TGeometry& smoothed) {
    // Clearing comes before g is read, so smoothed must not be g itself.
    smoothed.Clear();
    smoothed.Kind = g.Kind;
    smoothed.PartEnds = g.PartEnds;
    int32_t fewest = std::max(m_passes, 0);
    for (size_t ring = 0; ring < g.Paths(); ++ring) {
        const std::span<const TPoint> corners = g.Path(ring);
        const int32_t n = static_cast<int32_t>(corners.size());
        const size_t points = RingPoints(n);
        // Two points more a buffer for SubdivideIntoPadded.
        if (m_work.size() < points + 2) {
            // Both buffers are replaced together, so m_work's size speaks for m_next too. The old
            // points need no copying, as each ring is computed afresh from its corners.
            m_work = TZeroedVector<TPointF>(points + 2);
            m_next = TZeroedVector<TPointF>(points + 2);
        }
        // The finished curve is read from m_next.
        fewest = std::min(fewest, SubdivideIntoPadded(corners.data(), n, m_passes, m_work.data(), m_next.data()));
        const size_t at = smoothed.Points.size();
        smoothed.Points.resize(at + points);
        TPoint* to = smoothed.Points.data() + at;
        // Tame corners' points need no range test (curvepoint.h): rounded a
        // run at a time.
        if (std::all_of(corners.begin(), corners.end(), IsTame))
            RoundRun(m_next.data(), to, int32_t(points));
        else
            for (size_t i = 0; i < points; ++i) to[i] = {RoundCoord(m_next[i].X), RoundCoord(m_next[i].Y)};
        smoothed.EndPath();
    }
    return fewest;
}

}  // namespace lumask
