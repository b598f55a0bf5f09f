// SPDX-License-Identifier: MIT
// The main window's drawing area, which a reset turns into the frame: its
// bounds, and the frame's corners.
#pragma once

#include <cstdint>
#include <vector>

#include "polygon.h"
#include "types.h"

namespace lumask {

inline constexpr int32_t AreaLeft = 100, AreaTop = 150, AreaWidth = 400, AreaHeight = 300;
// The frame's corners in reset order: top-left, top-right, bottom-right,
// bottom-left.
inline const std::vector<TPoint> FramePolygon = {{100, 150}, {500, 150}, {500, 450}, {100, 450}};

inline void ResetToDrawingArea() { ResetToFrame(AreaLeft, AreaTop, AreaWidth, AreaHeight); }

}  // namespace lumask
