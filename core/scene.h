// SPDX-License-Identifier: MIT
// The window's scene, drawn onto a canvas in a fixed order, each step over
// the ones before: the frame of the drawing area, the grid's dots, the
// polygon's edges and corner markers, the guide line, and the curve with
// the refresh that lists and saves it.
#pragma once

#include <array>
#include <cstdint>

#include "types.h"

namespace lumask {

class TCanvas;
class TIncrementalRefresh;
class TResultList;
struct TPointsFile;

// What the scene shows besides the corners (Corners, CornerCount), read
// from the window at each composition.
struct TScene {
    std::array<TPoint, 4> frame{};  // FrameCorners, as the last reset set them
    // The drawing area, where the grid lies.
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    TPoint guideFrom;
    TPoint guideTo;
    bool polyline = false;  // the polygon's edges
    bool vertices = false;  // a circle at each point of the curve
    int32_t passes = 0;
};

// Draws the scene within the canvas's clip, which gives there exactly the
// pixels of the whole scene: the frame (gray), the grid's dots (silver, and
// black one pixel right and below), each corner's edge (blue, with
// `polyline` and two corners or more) and marker (black), the guide
// (green) and then the curve. With `incremental` the curve is that
// refresh's last update, drawn where the clip lets it, and only the corners
// that may cross the clip are drawn; else the full refresh (RefreshResult)
// computes it. Ends by saving `list` to `file`; throws what the steps
// throw, a failed save (FileError) last of all, with the scene complete.
void DrawScene(TCanvas& canvas, const TScene& scene, TResultList& list, const TPointsFile& file,
               const TIncrementalRefresh* incremental);

}  // namespace lumask
