// SPDX-License-Identifier: MIT
// The incremental refresh: the full refresh's work held between repaints,
// so that the next one computes only what a change of the corners reaches: each pass's points, the
// rounded result, its text with the line starts, and boxes round runs of
// corners and of curve points, which tell what the window must draw again.
//
// A corner moved changes the two edges beside it; each pass then changes
// the two points of every changed edge and one edge more on either side,
// so a change that starts as w corners covers 2w + 2 points after a pass,
// wrapping round at the ends. Only those edges are cut again, with the
// arithmetic of the full refresh, and only their lines are formatted.
//
// It takes only tame corners, which can raise no error anywhere in a
// repaint (IsTame, curvepoint.h): then no order of the steps can show, and
// the full refresh is left to raise every error exactly where it does.
// Anything else (fewer than two corners, other corners, another pass
// count, a corner beyond the limit) makes it start again or decline.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "canvas.h"
#include "curvepoint.h"
#include "types.h"

namespace lumask {

class TResultList;
struct TPointsFile;

// Whether the window's repaints use the incremental refresh (on by
// default). Off, every refresh and composition is the full one; the tests
// run both ways and compare the two.
void SetIncrementalRefresh(bool enabled);
bool IncrementalRefreshInUse();

// The boxes round blocks of consecutive points of a closed polygon, each
// block with the point before it and the one after it, so that the shapes
// drawn for a run of points (a corner's edge and marker, a curve point's
// circle and its line from the point before) can be found by place.
class TPointBlocks {
public:
    static constexpr int32_t BlockSize = 64;

    void Build(const TPoint* points, int32_t count);
    // After points first .. last-1 changed.
    void Update(const TPoint* points, int32_t first, int32_t last);
    // Calls visit(first, last) for each run of points whose blocks, grown
    // by `reach` on every side, cross `box`, in order.
    template <class Visit>
    void EachCrossing(const TPixelBox& box, int32_t reach, Visit visit) const {
        const int32_t blocks = static_cast<int32_t>((m_count + BlockSize - 1) / BlockSize);
        int32_t run = -1;
        for (int32_t b = 0; b <= blocks; ++b) {
            const bool crosses = b < blocks && Grown(m_boxes[size_t(b)], reach).Intersects(box);
            if (crosses && run < 0) run = b;
            if (!crosses && run >= 0) {
                visit(run * BlockSize, std::min(b * BlockSize, m_count));
                run = -1;
            }
        }
    }

private:
    static TPixelBox Grown(const TPixelBox& b, int32_t reach) {
        return {b.left - reach, b.top - reach, b.right + reach, b.bottom + reach};
    }
    void BuildBlock(const TPoint* points, int32_t b);

    std::vector<TPixelBox> m_boxes;  // the points' own box: right, bottom one past the largest
    int32_t m_count = 0;
};

class TIncrementalRefresh {
public:
    enum class TOutcome {
        Declined,  // nothing changed: the full refresh must run
        Rebuilt,   // everything computed afresh
        Updated,   // only what changed computed again
    };
    struct TChange {
        TOutcome outcome;
        // Where the polygon's edges and markers, and the curve, may differ
        // from those of the last update (Updated only).
        TPixelBox corners;
        TPixelBox curve;
    };

    // The refresh's work up to the drawing, for the corners and pass count
    // as they stand: WorkCount, NextPts and the listing in `list` come out
    // as RefreshResult leaves them (with fewer than two corners, the list
    // empty), and nothing can fail. Declines where a corner is not tame,
    // leaving WorkCount, NextPts and `list` as they were, and itself to
    // start again. Anything else that wrote `list` since the last update
    // must Invalidate first.
    TChange Update(TResultList& list, int32_t passes);
    void Invalidate() { m_valid = false; }

    // The curve of the last update drawn as RefreshResult draws it, pen
    // state included: every circle and line that crosses the canvas's clip.
    void DrawCurve(TCanvas& canvas, bool vertexCircles) const;
    // The refresh's last steps from the last update, as RefreshResult ends:
    // the curve drawn (DrawCurve) and, with two corners or more, `list`
    // saved to `file`. Throws what SavePointsFile throws.
    void DrawAndSave(TCanvas& canvas, TResultList& list, bool vertexCircles, const TPointsFile& file) const;

    // Calls visit(first, last) for the runs of corners whose edges and
    // markers may cross `box`, in order.
    template <class Visit>
    void EachCornerCrossing(const TPixelBox& box, Visit visit) const {
        m_cornerBlocks.EachCrossing(box, CornerReach, visit);
    }

private:
    // How far a corner's marker (and a curve point's circle and wide line)
    // reaches beyond the point.
    static constexpr int32_t CornerReach = 3;
    static constexpr int32_t CurveReach = 2;

    TChange Rebuild(TResultList& list);
    // Recomputes the edges of level `p` from first on, count of them,
    // wrapping round at its end.
    void CutLevel(int32_t p, int32_t first, int32_t count);
    // The box of points first-1 .. last (cyclic), grown by reach.
    static TPixelBox BoxAround(const TPoint* points, int32_t count, int32_t first, int32_t last, int32_t reach);
    TPointF* Level(int32_t p) { return m_levels.data() + size_t(m_corners) * ((size_t(1) << p) - 1); }

    bool m_valid = false;
    int32_t m_corners = 0;  // corner count
    int32_t m_run = 0;      // passes run
    int32_t m_count = 0;    // result points
    uint64_t m_subdivisions = 0;  // SubdivisionRuns() when NextPts was last written
    // At full size, zero pages until written (zeroed.h).
    TZeroedVector<TPoint> m_lastCorners;
    // Levels 0 (the corners) .. m_run, one after the other.
    TZeroedVector<TPointF> m_levels;
    TZeroedVector<TPoint> m_points;  // the result rounded
    TPointBlocks m_cornerBlocks;
    TPointBlocks m_curveBlocks;
};

}  // namespace lumask
