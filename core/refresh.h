// SPDX-License-Identifier: MIT
// The compute step: subdivide, draw the red curve, list and save its points.
#pragma once

#include <cstdint>

#include "pointsplace.h"

namespace lumask {

class TCanvas;
class TResultList;

// Runs in this order: clears the list; sets WorkCount to CornerCount and
// stops there when it is below 2 (nothing drawn, file untouched); subdivides
// with `passes`; draws the closed curve in red with a pen of width 2 and,
// with `vertexCircles`, a 4 x 4 circle (pen width 1, current brush) at each
// point; appends one "%d, %d" line per point; saves the list to `file`
// (SavePointsFile). Leaves the pen red with width 2.
// A failed save throws after the curve is drawn and the list filled.
void RefreshResult(TCanvas& canvas, TResultList& list, int32_t passes, bool vertexCircles,
                   const TPointsFile& file);

}  // namespace lumask
