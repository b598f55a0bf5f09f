/*
 * Checks ResetToFrame, which turns the drawing area's bounds into a four-corner polygon held in
 * global state. That state is shared by the whole process, so the fixture clears it before and
 * after each test. The tests dirty the globals, call the reset, and look at which values it
 * rewrites, which it leaves alone, and when it asks for a repaint.
 */
#include "polygon.h"

#include <gtest/gtest.h>

#include "checked.h"
#include "expect_error.h"

using namespace lumask;

namespace {

class PolygonReset : public ::testing::Test {
protected:
    void SetUp() override { ClearPolygonState(); }
    void TearDown() override { ClearPolygonState(); }
};

// The bounds are passed as left, top, width and height: 100 + 400 = 500 and 150 + 300 = 450. The
// order starts at the top left, with y growing downwards.
const TPoint Frame[4] = {{100, 150}, {500, 150}, {500, 450}, {100, 450}};

}  // namespace

TEST_F(PolygonReset, StartValuesAreAllZero) {
    EXPECT_TRUE(Corners.empty());
    EXPECT_TRUE(WorkPts.empty());
    EXPECT_TRUE(NextPts.empty());
    EXPECT_EQ(CornerCount, 0);
    EXPECT_EQ(WorkCount, 0);
    EXPECT_EQ(ActiveCorner, 0);
    EXPECT_EQ(GuideFrom, TPoint{});
    EXPECT_EQ(GuideTo, TPoint{});
    EXPECT_FALSE(Changed);
    RequestRepaint();  // no hook installed: nothing happens
}

TEST_F(PolygonReset, MakesTheDrawingAreaRectangleClockwise) {
    ResetToFrame(100, 150, 400, 300);
    EXPECT_EQ(CornerCount, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(FrameCorners[i], Frame[i]) << i;
        EXPECT_EQ(Corners[i], Frame[i]) << i;
    }
    EXPECT_EQ(Corners.size(), size_t(PointCapacity));
    EXPECT_EQ(WorkPts.size(), size_t(PointCapacity));
    EXPECT_EQ(NextPts.size(), size_t(PointCapacity));
    EXPECT_EQ(WorkCount, 0);
    EXPECT_FALSE(Changed);
}

TEST_F(PolygonReset, KeepsStorageAndLeftoversAndInteractionValues) {
    ResetToFrame(100, 150, 400, 300);
    for (int i = 0; i < 10; ++i) Corners[i] = {i, -i};
    CornerCount = 10;
    WorkPts[7] = {1.5, 2.5};
    NextPts[9] = {3.5, 4.5};
    WorkCount = 40;
    ActiveCorner = 3;
    GuideFrom = {1, 2};
    GuideTo = {3, 4};
    Changed = true;
    // Taken after the first reset has sized the vectors, so equal addresses later mean the storage
    // was kept.
    const TPoint* corners = Corners.data();
    const TPointF* work = WorkPts.data();
    const TPointF* next = NextPts.data();

    ResetToFrame(100, 150, 400, 300);

    EXPECT_EQ(Corners.data(), corners) << "a second reset must not reallocate";
    EXPECT_EQ(WorkPts.data(), work);
    EXPECT_EQ(NextPts.data(), next);
    EXPECT_EQ(CornerCount, 4);
    // The reset rewrites the first four corners; entries 4 to 9 still hold what was put there
    // before it.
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
        EXPECT_EQ(Corners[2], Frame[2]);
        EXPECT_FALSE(Changed);
    });
    // Set beforehand, so that the check in the hook shows the flag being cleared before the
    // request.
    Changed = true;
    ResetToFrame(100, 150, 400, 300);
    EXPECT_EQ(calls, 1);
}

TEST_F(PolygonReset, FollowsMovedBounds) {
    ResetToFrame(100, 150, 400, 300);
    ResetToFrame(80, 120, 400, 300);
    EXPECT_EQ(Corners[0], (TPoint{80, 120}));
    EXPECT_EQ(Corners[2], (TPoint{480, 420}));
}

TEST_F(PolygonReset, OverflowingBoundsRaiseIntegerOverflowAndRequestNothing) {
    int calls = 0;
    SetRepaintHook([&] { ++calls; });
    // The right edge would be INT32_MAX + 1. The reset throws before it sets the corner count or
    // calls the hook.
    EXPECT_TRUE(Throws<IntOverflowError>([] { ResetToFrame(INT32_MAX, 0, 1, 1); }, "Integer overflow"));
    EXPECT_EQ(CornerCount, 0);
    EXPECT_EQ(calls, 0);
}
