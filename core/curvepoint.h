// SPDX-License-Identifier: MIT
// The two steps that every computation of the curve takes for each of its
// points: a result point rounded and listed as the points file lists it
// (the full refresh and the incremental one; lumask-smooth rounds with the
// same RoundCoord and formats with the same pointtext.h), and a curve point
// drawn as the window draws it (both refreshes).
//
// The checks, and when a caller may skip them: rounding raises "Range check
// error" for a coordinate beyond the 32-bit range, and a point's circle
// "Integer overflow" within 2 of its ends. Corners within TameLimit raise
// neither, nor any other error of a repaint (the scene's markers, the
// subdivision): a pass moves a point at most half a unit plus a few
// millionths of its edge beyond its edge's ends, so 15 passes stay far below
// 2^30, where the sums of rounded coordinates could start to overflow. A
// computation that has checked every corner with IsTame (the incremental
// refresh does, and declines the others) may therefore round whole runs
// without the test (the Tame forms below), and the order in which it takes
// its steps cannot show.
#pragma once

#include <cstdint>

#include "canvas.h"
#include "checked.h"
#include "resultlist.h"
#include "roundrun.h"
#include "types.h"

namespace lumask {

inline constexpr int32_t TameLimit = 1 << 24;

inline bool IsTame(TPoint p) { return p.X >= -TameLimit && p.X <= TameLimit && p.Y >= -TameLimit && p.Y <= TameLimit; }

// Round and list: result point `p` rounded to the pixel (RoundCoord) and
// its "%d, %d" line appended to `list`; returns the rounded point.
inline TPoint ListPoint(TResultList& list, const TPointF& p) {
    const TPoint q{RoundCoord(p.X), RoundCoord(p.Y)};
    list.AppendPoint(q.X, q.Y);
    return q;
}

// The same for the result of tame corners, a run at a time: from[0 .. n-1]
// rounded into to[0 .. n-1] and made the list's lines.
inline void ListTameResult(TResultList& list, const TPointF* from, TPoint* to, int32_t n) {
    RoundRun(from, to, n);
    list.AssignPoints(to, n);
}
// Points first .. first+n-1 of it again: rounded into `to` at the same
// places, their lines put in place of the list's lines there.
inline void RelistTameRun(TResultList& list, const TPointF* from, TPoint* to, int32_t first, int32_t n) {
    RoundRun(from + first, to + first, n);
    list.ReplacePoints(first, to + first, n);
}

// Draws point i of the closed curve, `p`, which follows `prev` (point i-1)
// and `beforePrev` (i-2; both read only where they exist), as the window
// draws it in the pen's colour: with `circles` a 4 x 4 circle (pen width 1,
// the current brush), then the line from `prev` (pen width 2), which the pen
// must be at for i > 0; point 0 moves the pen to itself. Either way the pen
// is left at `p`, where the next point's line starts: a move just before
// each line would make every line wait for the move's store.
//
// A point equal to the two before it is left out: the previous step drew
// the same circle and then a line to the point it was already at, which
// draws nothing, so this circle would cover the same pixels with the same
// colours and its line would again draw nothing; the pen stays at `prev`,
// which is `p`. At ten passes most points are such repeats. The checked
// sums cannot fail for such a point either, as they did not for the one
// before.
inline void DrawCurvePoint(TCanvas& canvas, int32_t i, TPoint p, TPoint prev, TPoint beforePrev, bool circles) {
    if (i >= 2 && p == prev && p == beforePrev) return;
    if (circles) {
        canvas.SetPenWidth(1);
        canvas.Ellipse(CheckedSub(p.X, 2), CheckedSub(p.Y, 2), CheckedAdd(p.X, 2), CheckedAdd(p.Y, 2));
    }
    canvas.SetPenWidth(2);
    if (i == 0)
        canvas.MoveTo(p.X, p.Y);
    else
        canvas.LineTo(p.X, p.Y);
}

// The line that closes the curve, from its last point to its first, with
// the pen every point ends with; leaves the pen at `first`.
inline void DrawClosingLine(TCanvas& canvas, TPoint last, TPoint first) {
    canvas.SetPenWidth(2);
    canvas.MoveTo(last.X, last.Y);
    canvas.LineTo(first.X, first.Y);
}

}  // namespace lumask
