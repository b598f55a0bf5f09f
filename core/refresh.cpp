// SPDX-License-Identifier: MIT
#include "refresh.h"

#include "canvas.h"
#include "curvepoint.h"
#include "polygon.h"
#include "resultlist.h"
#include "subdivide.h"

namespace lumask {

void RefreshResult(TCanvas& canvas, TResultList& list, int32_t passes, bool vertexCircles,
                   const TPointsFile& file) {
    list.Clear();
    WorkCount = CornerCount;
    if (WorkCount < 2) return;
    Subdivide(passes);

    canvas.SetPenColor(clRed);
    const TPointF* points = NextPts.data();
    // Each point is listed and drawn before the next is rounded, so that
    // an error leaves the points before it listed and drawn.
    TPoint first{}, last{}, beforeLast{};
    for (int32_t i = 0; i < WorkCount; ++i) {
        const TPoint p = ListPoint(list, points[i]);
        DrawCurvePoint(canvas, i, p, last, beforeLast, vertexCircles);
        if (i == 0) first = p;
        beforeLast = last;
        last = p;
    }
    DrawClosingLine(canvas, last, first);

    SavePointsFile(list, file);
}

}  // namespace lumask
