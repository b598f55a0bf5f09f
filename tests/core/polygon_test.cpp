// SPDX-License-Identifier: MIT
#include "polygon.h"

#include <gtest/gtest.h>

#include "checked.h"
#include "expect_error.h"
#include "polygon_state.h"

using namespace lumask;

namespace {

// Starts from the state of program start, before any reset.
class PolygonReset : public ::testing::Test {
protected:
    void SetUp() override { ClearPolygonState(); }
    void TearDown() override { ClearPolygonState(); }
};

}  // namespace

TEST_F(PolygonReset, MakesTheDrawingAreaRectangleClockwise) {
    ResetToDrawingArea();
    EXPECT_EQ(CornerCount, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(FrameCorners[i], FramePolygon[i]) << i;
        EXPECT_EQ(Corners[i], FramePolygon[i]) << i;
    }
    EXPECT_EQ(Corners.size(), size_t(PointCapacity));
    EXPECT_EQ(WorkPts.size(), size_t(PointCapacity));
    EXPECT_EQ(NextPts.size(), size_t(PointCapacity));
    EXPECT_EQ(WorkCount, 0);
    EXPECT_FALSE(Changed);
}

TEST_F(PolygonReset, KeepsStorageAndLeftoversAndInteractionValues) {
    ResetToDrawingArea();
    for (int i = 0; i < 10; ++i) Corners[i] = {i, -i};
    CornerCount = 10;
    WorkPts[7] = {1.5, 2.5};
    NextPts[9] = {3.5, 4.5};
    WorkCount = 40;
    ActiveCorner = 3;
    GuideFrom = {1, 2};
    GuideTo = {3, 4};
    Changed = true;
    const TPoint* corners = Corners.data();
    const TPointF* work = WorkPts.data();
    const TPointF* next = NextPts.data();

    ResetToDrawingArea();

    EXPECT_EQ(Corners.data(), corners) << "a second reset must not reallocate";
    EXPECT_EQ(WorkPts.data(), work);
    EXPECT_EQ(NextPts.data(), next);
    EXPECT_EQ(CornerCount, 4);
    for (int i = 4; i < 10; ++i) EXPECT_EQ(Corners[i], (TPoint{i, -i})) << i;
    EXPECT_EQ(WorkPts[7], (TPointF{1.5, 2.5}));
    EXPECT_EQ(NextPts[9], (TPointF{3.5, 4.5}));
    EXPECT_EQ(WorkCount, 40);
    EXPECT_EQ(ActiveCorner, 3);
    EXPECT_EQ(GuideFrom, (TPoint{1, 2}));
    EXPECT_EQ(GuideTo, (TPoint{3, 4}));
    EXPECT_FALSE(Changed);
}

TEST_F(PolygonReset, RequestsTheRepaintAfterTheStateIsSet) {
    int calls = 0;
    SetRepaintHook([&] {
        ++calls;
        EXPECT_EQ(CornerCount, 4);
        EXPECT_EQ(Corners[2], FramePolygon[2]);
        EXPECT_FALSE(Changed);
    });
    Changed = true;
    ResetToDrawingArea();
    EXPECT_EQ(calls, 1);
}

TEST_F(PolygonReset, FollowsMovedBounds) {
    ResetToDrawingArea();
    ResetToFrame(80, 120, 400, 300);
    EXPECT_EQ(Corners[0], (TPoint{80, 120}));
    EXPECT_EQ(Corners[2], (TPoint{480, 420}));
}

TEST_F(PolygonReset, OverflowingBoundsRaiseIntegerOverflowAndRequestNothing) {
    int calls = 0;
    SetRepaintHook([&] { ++calls; });
    EXPECT_TRUE(Throws<IntOverflowError>([] { ResetToFrame(INT32_MAX, 0, 1, 1); }, "Integer overflow"));
    EXPECT_EQ(CornerCount, 0);
    EXPECT_EQ(calls, 0);
}
