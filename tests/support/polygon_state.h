// SPDX-License-Identifier: MIT
// The polygon state as the tests set it up: corners set directly, and a
// fixture that starts each test from a fresh reset to the drawing area and
// leaves the state as at program start.
#pragma once

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "checked.h"
#include "drawing_area.h"
#include "polygon.h"

namespace lumask {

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
