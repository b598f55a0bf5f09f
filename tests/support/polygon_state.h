// The polygon state as the tests set it up: the drawing area's rectangle,
// corners set directly, and a fixture that starts each test from a fresh
// reset and leaves the state as at program start.
#pragma once

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "checked.h"
#include "polygon.h"

namespace lumask {

// The bounds of the main window's drawing area, which a reset turns into
// the frame.
inline constexpr int32_t AreaLeft = 100, AreaTop = 150, AreaWidth = 400, AreaHeight = 300;
// The frame's corners in reset order: top-left, top-right, bottom-right,
// bottom-left.
inline const std::vector<TPoint> FramePolygon = {{100, 150}, {500, 150}, {500, 450}, {100, 450}};

inline void ResetToDrawingArea() { ResetToFrame(AreaLeft, AreaTop, AreaWidth, AreaHeight); }

// Makes `corners` the polygon, as the editing does: Corners from 0 on, and
// CornerCount.
inline void SetCorners(const std::vector<TPoint>& corners) {
    for (size_t i = 0; i < corners.size(); ++i) At(Corners, int64_t(i)) = corners[i];
    CornerCount = int32_t(corners.size());
}

// Starts from the state of program start, reset to the drawing area.
class PolygonStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearPolygonState();
        ResetToDrawingArea();
    }
    void TearDown() override { ClearPolygonState(); }
};

}  // namespace lumask
