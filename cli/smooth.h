// SPDX-License-Identifier: MIT
// The smoother of the command's records: the window's corner cutting of
// each ring of a geometry, on buffers of its own.
//
// Plain C++ on the core; no toolkit.
#pragma once

#include <cstdint>
#include <vector>

#include "records.h"
#include "subdivide.h"
#include "types.h"
#include "zeroed.h"

namespace lumask {

// The window's pass count at start-up.
inline constexpr int32_t DefaultPasses = 3;

// The most points one record may become, all its rings smoothed: 64 rings
// at PointCapacity, up to some 300 MB with its line and the longest
// coordinates. A larger one is refused before it is smoothed, as a bad
// record.
inline constexpr int64_t MaxRecordPoints = int64_t{1} << 22;

// Each ring subdivided as the window subdivides its polygon (passes below
// 1 give the corners themselves; passes that would not fit PointCapacity
// are not run) and its points rounded to the pixel as the window rounds
// them (RoundCoord), so that a ring's points are those of the window's
// points file for its corners. The core's shared state is not touched:
// a smoother a thread.
class TGridSmoother {
public:
    explicit TGridSmoother(int32_t passes) : m_passes(passes) {}

    // `smoothed` becomes `g` with each ring smoothed: the same kind and
    // parts. Returns the fewest passes a ring ran (0 below 1 pass; the passes
    // asked for where there is no ring). Needs 2
    // to PointCapacity corners a ring. Throws the core's "Integer overflow"
    // and "Range check error" for coordinates near the ends of the range.
    int32_t Smooth(const TGeometry& g, TGeometry& smoothed);

    // The points a ring of n corners becomes.
    size_t RingPoints(int32_t n) const { return size_t(n) << PassesThatFit(n, m_passes); }
    // The points `g` becomes, every ring smoothed.
    int64_t Points(const TGeometry& g) const;

private:
    int32_t m_passes;
    // Made afresh where they grow, not grown: a run touches the pages its
    // largest ring writes, no more.
    TZeroedVector<TPointF> m_work, m_next;
};

}  // namespace lumask
