// SPDX-License-Identifier: MIT
#include "scene.h"

#include <algorithm>

#include "canvas.h"
#include "checked.h"
#include "incremental.h"
#include "picking.h"
#include "polygon.h"
#include "refresh.h"

namespace lumask {

namespace {

// The first multiple of GridStep at or after v, for either sign.
int64_t FirstOnGrid(int64_t v) { return v + (GridStep - v % GridStep) % GridStep; }

// Each grid point sets its own pixel and the one right of and below it, two
// pixels no other point touches: only the points one of whose pixels lies
// in the clip are visited, so a small box's redraw costs a few dots, not
// every dot of the area.
void DrawGridDots(TCanvas& c, const TScene& s) {
    const int32_t right = CheckedAdd(s.left, s.width);
    const int32_t bottom = CheckedAdd(s.top, s.height);
    const TPixelBox clip = c.Clip();
    const int64_t x0 = FirstOnGrid(std::max<int64_t>(s.left, int64_t(clip.left) - 1));
    const int64_t y0 = FirstOnGrid(std::max<int64_t>(s.top, int64_t(clip.top) - 1));
    const int64_t x1 = std::min<int64_t>(right, int64_t(clip.right) - 1);
    const int64_t y1 = std::min<int64_t>(bottom, int64_t(clip.bottom) - 1);
    for (int64_t y = y0; y <= y1; y += GridStep)
        for (int64_t x = x0; x <= x1; x += GridStep) {
            c.SetPixel(int32_t(x), int32_t(y), clSilver);
            c.SetPixel(int32_t(x + 1), int32_t(y + 1), clBlack);
        }
}

}  // namespace

void DrawScene(TCanvas& c, const TScene& scene, TResultList& list, const TPointsFile& file,
               const TIncrementalRefresh* incremental) {
    c.SetPenWidth(1);
    c.SetPenColor(clGray);
    for (int i = 0; i < 4; ++i) {
        c.MoveTo(scene.frame[i].X, scene.frame[i].Y);
        c.LineTo(scene.frame[(i + 1) % 4].X, scene.frame[(i + 1) % 4].Y);
    }

    DrawGridDots(c, scene);

    // Edges and markers alternate corner by corner, so each edge's start
    // lies under its corner's marker and the closing edge shows inside
    // corner 0's marker.
    const bool edges = scene.polyline && CornerCount > 1;
    const auto corner = [&](int32_t i) {
        const TPoint p = At(Corners, i);
        if (edges) {
            const TPoint q = At(Corners, CheckedAdd(i, 1) % CornerCount);
            c.SetPenWidth(1);
            c.SetPenColor(clBlue);
            c.MoveTo(p.X, p.Y);
            c.LineTo(q.X, q.Y);
        }
        c.SetPenColor(clBlack);
        c.SetBrushColor(clBlack);
        c.Rectangle(CheckedSub(p.X, 3), CheckedSub(p.Y, 3), CheckedAdd(p.X, 3), CheckedAdd(p.Y, 3));
    };
    // From the incremental refresh, only the corners whose shapes may cross
    // the clip; they draw nothing elsewhere.
    if (incremental && CornerCount > 1) {
        incremental->EachCornerCrossing(c.Clip(), [&](int32_t first, int32_t last) {
            for (int32_t i = first; i < last; ++i) corner(i);
        });
    } else {
        for (int32_t i = 0; i < CornerCount; ++i) corner(i);
    }

    c.SetPenWidth(1);
    c.SetPenColor(clGreen);
    c.MoveTo(scene.guideFrom.X, scene.guideFrom.Y);
    c.LineTo(scene.guideTo.X, scene.guideTo.Y);

    // The full refresh, or the incremental one, which has computed and
    // listed the result already (it cannot fail, so that shows nowhere) and
    // draws the curve where the clip lets it.
    if (incremental)
        incremental->DrawAndSave(c, list, scene.vertices, file);
    else
        RefreshResult(c, list, scene.passes, scene.vertices, file);
}

}  // namespace lumask
