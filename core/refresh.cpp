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
    for (int32_t i = 0; i < WorkCount; ++i) {
        const int32_t x = RoundCoord(NextPts[i].X);
        const int32_t y = RoundCoord(NextPts[i].Y);
        list.AppendPoint(x, y);
        if (vertexCircles) {
            canvas.SetPenWidth(1);
            canvas.Ellipse(CheckedSub(x, 2), CheckedSub(y, 2), CheckedAdd(x, 2), CheckedAdd(y, 2));
        }
        canvas.SetPenWidth(2);
        if (i == 0)
            canvas.MoveTo(x, y);
        else
            canvas.LineTo(x, y);
    }
    canvas.LineTo(RoundCoord(NextPts[0].X), RoundCoord(NextPts[0].Y));

    list.SaveToFile(PointsFilePath(directory));
}

}  // namespace lumask
