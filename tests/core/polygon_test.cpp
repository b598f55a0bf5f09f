// SPDX-License-Identifier: MIT
#include "polygon.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "checked.h"
#include "expect_error.h"
#include "polygon_state.h"

using namespace lumask;

namespace {

// Starts from the state of program start, before any reset.
class PolygonReset : public ::testing::Test {
protected:
    // The polygon is global state that outlives a test, so it is cleared on both sides: earlier
    // tests can't leak in, nor these out.
    void SetUp() override { ClearPolygonState(); }
    void TearDown() override { ClearPolygonState(); }
};

// How many of the pages that hold data[0 .. n-1] are in memory.
template <class T>
size_t ResidentPages(const T* data, size_t n) {
    // mincore wants an address on a page boundary, so the start is rounded down and the length
    // grows by as much. With pages of 4096, 8192 bytes at 0x1010 run from 0x1000 to 0x3010 and
    // count as three pages.
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t start = uintptr_t(data) / page * page;
    const uintptr_t end = uintptr_t(data + n);
    std::vector<unsigned char> in((end - start + page - 1) / page);
    // On failure the largest size_t comes back, which fails both the "at most 1" and the "exactly
    // 0" check of the caller.
    if (mincore(reinterpret_cast<void*>(start), end - start, in.data()) != 0) return size_t(-1);
    // Only the lowest bit of each byte tells residency; the others must be masked off.
    return size_t(std::count_if(in.begin(), in.end(), [](unsigned char c) { return c & 1; }));
}

}  // namespace

// The arrays come zeroed at full capacity without being written: a start
// with four corners takes a page of each, not the capacity.
TEST_F(PolygonReset, AllocatesTheArraysZeroedWithoutTouchingThem) {
    ResetToDrawingArea();
    // The pages are counted before the contents are compared below, since reading the arrays can
    // itself bring pages into memory.
    EXPECT_LE(ResidentPages(Corners.data(), Corners.size()), 1u);
    EXPECT_EQ(ResidentPages(WorkPts.data(), WorkPts.size()), 0u);
    EXPECT_EQ(ResidentPages(NextPts.data(), NextPts.size()), 0u);
    EXPECT_TRUE(std::all_of(NextPts.begin(), NextPts.end(), [](TPointF p) { return p == TPointF{}; }));
    EXPECT_TRUE(std::all_of(Corners.begin() + 4, Corners.end(), [](TPoint p) { return p == TPoint{}; }));
}

// Elements made again where the array once held others are zero, as a
// vector's are: only storage never written is taken as it is.
TEST(ZeroedVector, ElementsMadeAgainAfterAShrinkAreZero) {
    for (const size_t n : {size_t(16), size_t(PointCapacity)}) {
        TZeroedVector<TPoint> v(n);
        std::fill(v.begin(), v.end(), TPoint{7, -7});
        // Shrinking keeps the storage, so the next resize makes elements 2 and up where {7, -7}
        // still lies; they must be written with zeros. Elements 0 and 1 live through both calls.
        v.resize(2);
        v.resize(n);
        EXPECT_EQ(v[1], (TPoint{7, -7})) << n;
        EXPECT_TRUE(std::all_of(v.begin() + 2, v.end(), [](TPoint p) { return p == TPoint{}; })) << n;
        // The storage moves with its old contents, so the new owner too must treat it as already
        // written: after clear, even the first two elements have to come out zero.
        TZeroedVector<TPoint> moved = std::move(v);
        moved.clear();
        moved.resize(n);
        EXPECT_TRUE(std::all_of(moved.begin(), moved.end(), [](TPoint p) { return p == TPoint{}; })) << n << " moved";
    }
}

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
    // Zero from the fixture, not from the reset, which leaves WorkCount alone.
    EXPECT_EQ(WorkCount, 0);
    EXPECT_FALSE(Changed);
}

// A reset writes the first four corners, CornerCount and Changed. What lies beyond the count, the
// work buffers and the interaction values keep what they had, so code after a reset must go by the
// counts and not expect cleared arrays.
TEST_F(PolygonReset, KeepsStorageAndLeftoversAndInteractionValues) {
    ResetToDrawingArea();
    // Each leftover differs from the others and, from index 1 on, from zero, so a cleared or
    // shifted element would show.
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
    // The checks sit inside the hook because it runs during the reset: they see the state as a
    // repaint would, not as it is after the return.
    SetRepaintHook([&] {
        ++calls;
        EXPECT_EQ(CornerCount, 4);
        EXPECT_EQ(Corners[2], FramePolygon[2]);
        EXPECT_FALSE(Changed);
    });
    // Set beforehand so that the false seen in the hook must be the reset's doing.
    Changed = true;
    ResetToDrawingArea();
    EXPECT_EQ(calls, 1);
}

TEST_F(PolygonReset, FollowsMovedBounds) {
    ResetToDrawingArea();
    // The arguments are left, top, width and height: the corner opposite the first is (80 + 400,
    // 120 + 300) = (480, 420).
    ResetToFrame(80, 120, 400, 300);
    EXPECT_EQ(Corners[0], (TPoint{80, 120}));
    EXPECT_EQ(Corners[2], (TPoint{480, 420}));
}

TEST_F(PolygonReset, OverflowingBoundsRaiseIntegerOverflowAndRequestNothing) {
    int calls = 0;
    SetRepaintHook([&] { ++calls; });
    // INT32_MAX + 1 doesn't fit. The error comes before the count is set and the repaint
    // requested, so a caller that catches it finds CornerCount still 0 here.
    EXPECT_TRUE(Throws<IntOverflowError>([] { ResetToFrame(INT32_MAX, 0, 1, 1); }, "Integer overflow"));
    EXPECT_EQ(CornerCount, 0);
    EXPECT_EQ(calls, 0);
}
