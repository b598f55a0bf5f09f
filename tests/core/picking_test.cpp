// SPDX-License-Identifier: MIT
#include "picking.h"

#include <climits>

#include <gtest/gtest.h>

#include "polygon.h"
#include "polygon_state.h"
#include "table.h"

using namespace lumask;

// Snapping divides toward zero, so -7 and 9 both land on 0 and the cell round zero reaches from -9
// to 9. The extremes stay in range for the same reason: INT32_MIN, -2147483648, goes up to
// -2147483640.
TEST(GridSnapping, SnapsTowardZero) {
    const TTable<int32_t, int32_t> rows = {{0, 0},     {9, 0},     {10, 10},  {19, 10},
                                           {17, 10},   {25, 20},   {-1, 0},   {-7, 0},
                                           {-9, 0},    {-10, -10}, {-13, -10}, {-19, -10},
                                           {INT32_MAX, 2147483640}, {INT32_MIN, -2147483640}};
    for (const auto& [v, expected] : rows) EXPECT_EQ(SnapToGrid(v), expected) << v;
}

using CornerPicking = PolygonStateTest;

// The limit applies to the squared distance: (110, 160) is 10² + 10² = 200 from corner 0. A miss
// gives the corner count, here 4.
TEST_F(CornerPicking, FrameCases) {
    const TTable<TPoint, int32_t, const char*> rows = {
        {{110, 160}, 0, "d = 200"},
        {{520, 150}, 1, "d = 400"},
        {{520, 160}, 4, "d = 500 is not below the limit"},
        {{300, 300}, 4, "far from every corner"},
        {{500, 450}, 2, "exactly on a corner"},
    };
    for (const auto& [pointer, expected, guards] : rows) EXPECT_EQ(FindCorner(pointer), expected) << guards;
}

// The pointer lies exactly on corner 1, yet corner 0, at 10² = 100, is already below the limit and
// ends the search.
TEST_F(CornerPicking, FirstInIndexOrderWinsOverNearest) {
    SetCorners({{0, 0}, {10, 0}});
    EXPECT_EQ(FindCorner({10, 0}), 0);
    SetCorners({{50, 50}, {50, 50}});
    EXPECT_EQ(FindCorner({50, 50}), 0);
}

// The offset (0, 0) and four each of the kinds (10, 0), (20, 0) and (10, 10) make 13; (20, 10)
// gives exactly 500 and is out.
TEST_F(CornerPicking, ExactlyThirteenGridOffsetsPick) {
    SetCorners({{1000, 1000}});
    int picked = 0;
    for (int dx = -50; dx <= 50; dx += 10)
        for (int dy = -50; dy <= 50; dy += 10) {
            const bool hit = FindCorner({1000 + dx, 1000 + dy}) == 0;
            EXPECT_EQ(hit, dx * dx + dy * dy < 500) << dx << ", " << dy;
            picked += hit;
        }
    EXPECT_EQ(picked, 13);
}

// With no corners, 0 is the count and so means a miss; a caller must compare with CornerCount
// before using the index.
TEST_F(CornerPicking, EmptyPolygonGivesZero) {
    CornerCount = 0;
    EXPECT_EQ(FindCorner({100, 150}), 0);
}

// The differences need more than 32 bits, and so do their squares: 65535² would wrap to -131071
// and pass as below 500.
TEST_F(CornerPicking, ExtremeCoordinatesNeverOverflow) {
    SetCorners({{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}, {-32768, 32767}});
    EXPECT_EQ(FindCorner({INT32_MAX, INT32_MIN}), 3);
    EXPECT_EQ(FindCorner({32767, -32768}), 3);
    EXPECT_EQ(FindCorner({INT32_MAX - 10, INT32_MAX}), 1);
    EXPECT_EQ(FindCorner({-32760, 32760}), 2);
}
