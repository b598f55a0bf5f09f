// SPDX-License-Identifier: MIT
#include "refresh.h"

#include "canvas.h"
#include "checked.h"
#include "polygon.h"
#include "resultlist.h"
#include "subdivide.h"

namespace lumask {

void RefreshResult(TCanvas& canvas, TResultList& list, int32_t passes, bool vertexCircles,
                   const std::string& directory) {
    list.Clear();
    WorkCount = CornerCount;
    if (WorkCount < 2) return;
    Subdivide(passes);

    canvas.SetPenColor(clRed);
    const TPointF* points = NextPts.data();
    // The two previous points, to recognise a run of equal ones.
    TPoint last{};
    TPoint beforeLast{};
    for (int32_t i = 0; i < WorkCount; ++i) {
        const TPoint p{RoundCoord(points[i].X), RoundCoord(points[i].Y)};
        list.AppendPoint(p.X, p.Y);
        // A point equal to the two before it changes no pixel: the
        // previous step drew the same circle and then a line to the point
        // it was already at, which draws nothing, so this circle would
        // cover the same pixels with the same colours and its line would
        // again draw nothing. At ten passes most points are such repeats.
        // The checked sums cannot fail for such a point either, as they
        // did not for the one before.
        if (i >= 2 && p == last && p == beforeLast) continue;
        if (vertexCircles) {
            canvas.SetPenWidth(1);
            canvas.Ellipse(CheckedSub(p.X, 2), CheckedSub(p.Y, 2), CheckedAdd(p.X, 2), CheckedAdd(p.Y, 2));
        }
        canvas.SetPenWidth(2);
        if (i == 0)
            canvas.MoveTo(p.X, p.Y);
        else
            canvas.LineTo(p.X, p.Y);
        beforeLast = last;
        last = p;
    }
    canvas.LineTo(RoundCoord(points[0].X), RoundCoord(points[0].Y));

    list.SaveToPointsFile(directory);
}

}  // namespace lumask
