// SPDX-License-Identifier: MIT
// The corner polygon state: one set of module-level values that the whole
// program works on, with ResetToFrame as its only operation.
//
// All other access is direct. Everything is zero/empty until the first reset,
// which allocates the three point arrays at full capacity, zeroed; no later
// reset, edit or refresh allocates point storage. The arrays are zero pages
// of the kernel until written (zeroed.h), so that a polygon of a few corners
// costs a few pages of them, not the capacity.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "types.h"

namespace lumask {

// Length of Corners, WorkPts and NextPts; bounds both the number of corners
// and the number of points of a subdivision result.
inline constexpr int32_t PointCapacity = 65536;

// The drawing area's corners: top-left, top-right, bottom-right, bottom-left.
extern std::array<TPoint, 4> FrameCorners;
// The polygon's corners in drawing order; entries below CornerCount are valid,
// the rest are leftovers of earlier polygons.
extern TZeroedVector<TPoint> Corners;
extern int32_t CornerCount;
// Subdivision buffers; after a run NextPts (and WorkPts) hold the result.
extern TPointArrayF WorkPts;
extern TPointArrayF NextPts;
extern int32_t WorkCount;
// Corner picked for dragging; a value >= CornerCount means none.
extern int32_t ActiveCorner;
// Ends of the green guide line.
extern TPoint GuideFrom;
extern TPoint GuideTo;
// Set by every edit since the last reset; while set, mouse events repaint.
extern bool Changed;

// The window installs this to hear that the state changed and repaint what
// the change shows in. Before one is installed a repaint request does
// nothing.
void SetRepaintHook(std::function<void()> hook);
void RequestRepaint();

// Turns the polygon back into the rectangle of the drawing area and requests
// a repaint. The sums are overflow-checked; a failure leaves the state as the
// completed steps left it.
void ResetToFrame(int32_t Left, int32_t Top, int32_t Width, int32_t Height);

// Back to the values at program start (empty arrays, all zero, no hook), for
// tests that need a fresh process state.
void ClearPolygonState();

}  // namespace lumask
