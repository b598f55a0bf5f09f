/*
 * Tests the corner-cutting subdivision, in which a pass replaces each edge of a closed polygon
 * with two points, so the point count doubles. Input and output go through global state: corners
 * and their count are written first, Subdivide runs, and the curve is read back from the work
 * buffers up to WorkCount. The fixture resets that state around every test, and its Run helper
 * does the write, call and read for most of them. Known curves are compared point by point; the
 * rest covers buffer capacity, stale results, reallocation and integer overflow.
 */
#include "subdivide.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "checked.h"
#include "expect_error.h"
#include "polygon.h"

using namespace lumask;

namespace {

using Points = std::vector<TPoint>;

const Points FramePolygon = {{100, 150}, {500, 150}, {500, 450}, {100, 450}};

// The 3-pass curve of the start-up frame, in result order.
const Points StartupCurve = {
    {275, 150}, {325, 150}, {369, 155}, {406, 164}, {437, 178}, {463, 197}, {481, 220}, {494, 248},
    {500, 281}, {500, 319}, {494, 352}, {481, 380}, {463, 403}, {437, 422}, {406, 436}, {369, 445},
    {325, 450}, {275, 450}, {231, 445}, {194, 436}, {163, 422}, {137, 403}, {119, 380}, {106, 352},
    {100, 319}, {100, 281}, {106, 248}, {119, 220}, {137, 197}, {163, 178}, {194, 164}, {231, 155}};

class Subdivision : public ::testing::Test {
protected:
    // The polygon lives in globals that outlast a test, so each one starts from the cleared state
    // and the same 400 by 300 frame.
    void SetUp() override {
        ClearPolygonState();
        ResetToFrame(100, 150, 400, 300);
    }
    void TearDown() override { ClearPolygonState(); }

    // Runs the subdivision the way the refresh does and returns the rounded
    // result, checking that both buffers agree.
    static Points Run(const Points& corners, int32_t passes) {
        // Written by index without growing Corners, so the caller may pass at most PointCapacity
        // points.
        for (size_t i = 0; i < corners.size(); ++i) Corners[i] = corners[i];
        CornerCount = static_cast<int32_t>(corners.size());
        WorkCount = CornerCount;
        // If this throws, the reading below is skipped and WorkCount stays as Subdivide left it,
        // which the overflow test relies on.
        Subdivide(passes);
        Points out;
        for (int32_t i = 0; i < WorkCount; ++i) {
            // Compared before rounding, so a difference too small to change the rounded point
            // still fails.
            EXPECT_EQ(WorkPts[i], NextPts[i]) << "buffers differ at " << i;
            out.push_back({RoundCoord(NextPts[i].X), RoundCoord(NextPts[i].Y)});
        }
        return out;
    }
};

// Comparing as text puts both complete point lists into a failure message, and still catches a
// wrong count or order.
std::string Show(const Points& pts) {
    std::string s;
    for (const TPoint& p : pts) s += "(" + std::to_string(p.X) + ", " + std::to_string(p.Y) + ") ";
    return s;
}

}  // namespace

TEST_F(Subdivision, KnownResults) {
    struct Row {
        const char* name;
        Points corners;
        int32_t passes;
        Points expected;
    };
    // The triangle's top edge shows the arithmetic: the midpoint of 100 and 250 is 175, and a
    // little over 37.5 to either side gives just under 137.5 and just over 212.5, so 137 and 213.
    // The closing edge counts too, which is why two corners give four points.
    const Row rows[] = {
        {"frame, 1 pass", FramePolygon, 1,
         {{200, 150}, {400, 150}, {500, 225}, {500, 375}, {400, 450}, {200, 450}, {100, 375}, {100, 225}}},
        {"frame, 2 passes: 262 where exact quarter points give 263", FramePolygon, 2,
         {{250, 150}, {350, 150}, {425, 169}, {475, 206}, {500, 262}, {500, 338}, {475, 394}, {425, 431},
          {350, 450}, {250, 450}, {175, 431}, {125, 394}, {100, 338}, {100, 262}, {125, 206}, {175, 169}}},
        {"frame, 3 passes: 437 and 163 show the offset and rounded-midpoint quirks", FramePolygon, 3,
         StartupCurve},
        {"triangle: the offset is a little over a quarter, so 137 not 138", {{100, 150}, {250, 150}, {100, 300}},
         1, {{137, 150}, {213, 150}, {213, 187}, {137, 263}, {100, 263}, {100, 187}}},
        {"two corners, 1 pass: there and back", {{100, 150}, {200, 150}}, 1,
         {{125, 150}, {175, 150}, {175, 150}, {125, 150}}},
        {"two corners, 2 passes", {{100, 150}, {200, 150}}, 2,
         {{137, 150}, {163, 150}, {175, 150}, {175, 150}, {163, 150}, {137, 150}, {125, 150}, {125, 150}}},
        {"a repeated corner yields its own point twice", {{100, 100}, {100, 100}, {200, 100}}, 1,
         {{100, 100}, {100, 100}, {125, 100}, {175, 100}, {175, 100}, {125, 100}}},
        {"pass count 0 gives the polygon itself", FramePolygon, 0, FramePolygon},
        {"negative pass count gives the polygon itself", FramePolygon, -9, FramePolygon},
    };
    for (const Row& r : rows) EXPECT_EQ(Show(Run(r.corners, r.passes)), Show(r.expected)) << r.name;
}

TEST_F(Subdivision, PassCountBelowOneDoesNotShowStaleResults) {
    // Leaves 32 points in the buffers. Run reads NextPts, so the next call succeeds only if the
    // corners are put there even when no pass runs.
    Run(FramePolygon, 3);
    const Points triangle = {{0, 0}, {10, 0}, {0, 10}};
    EXPECT_EQ(Show(Run(triangle, 0)), Show(triangle));
    EXPECT_EQ(WorkCount, 3);
}

TEST_F(Subdivision, CountsDoubleUntilTheBuffersAreFull) {
    struct Row {
        int32_t corners;
        int32_t passes;
        int32_t expected;
        const char* guards;
    };
    // The expected count is the corners doubled per pass while it stays within 65536: 65 corners
    // reach 33280 after 9 passes, and a tenth would need 66560.
    const Row rows[] = {
        {64, 10, 65536, "the largest 10-pass polygon fills the buffers exactly"},
        {4, 14, 65536, "4 corners fit 14 passes"},
        {4, 15, 65536, "a 15th pass does not fit: stops after 14"},
        {8192, 3, 65536, "3 passes fit 8192 corners"},
        {65, 10, 65 * 512, "65 corners stop after 9 passes"},
        {8193, 3, 8193 * 4, "one corner more stops after 2 passes"},
        {40000, 5, 40000, "no pass fits: the corners themselves"},
        {65536, 1, 65536, "a full corner buffer"},
        {3, 99, 3 * 16384, "a typed 99 runs what fits"},
    };
    for (const Row& r : rows) {
        Points corners;
        // A grid 64 points wide keeps the corners distinct and the coordinates small, at most
        // (630, 10230), so only capacity can stop a pass.
        for (int32_t i = 0; i < r.corners; ++i) corners.push_back({(i % 64) * 10, (i / 64) * 10});
        for (size_t i = 0; i < corners.size(); ++i) Corners[i] = corners[i];
        CornerCount = r.corners;
        WorkCount = CornerCount;
        Subdivide(r.passes);
        EXPECT_EQ(WorkCount, r.expected) << r.corners << " x " << r.passes << ": " << r.guards;
        // The buffers keep their full size whatever the result; WorkCount alone says how much of
        // them is valid.
        EXPECT_EQ(Corners.size(), size_t(PointCapacity));
        EXPECT_EQ(NextPts.size(), size_t(PointCapacity));
    }
}

TEST_F(Subdivision, DoesNotAllocate) {
    const TPointF* work = WorkPts.data();
    const TPointF* next = NextPts.data();
    // 4 corners at 14 passes fill all 65536 places, the largest result the buffers can hold.
    Run(FramePolygon, 14);
    EXPECT_EQ(WorkPts.data(), work);
    EXPECT_EQ(NextPts.data(), next);
}

// INT32_MAX twice sums to 4294967294, beyond 32 bits signed, while INT32_MIN and INT32_MAX sum to
// -1.
TEST_F(Subdivision, ExtremeCoordinatesFailWithTheDocumentedErrors) {
    // Two corners at the top of the range: the sum of the rounded endpoints
    // for the midpoint overflows.
    EXPECT_TRUE(Throws<IntOverflowError>([] { Run({{INT32_MAX, 0}, {INT32_MAX, 0}}, 1); }, "Integer overflow"));
    // Corners at the far ends: fine at one pass, the results stay in range.
    EXPECT_NO_THROW(Run({{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}}, 1));
}

TEST_F(Subdivision, PointsJustBelowTwoToTheThirtyOverflowInTheNextPass) {
    // The first pass leaves two points in [2^30 - 1/2, 2^30), which round to
    // 2^30: the second pass's first midpoint sum is 2^31. Whichever path the
    // pass takes, the sum is checked.
    for (const Points& corners : {Points{{0, 1073741804}, {0, 1073741830}}, Points{{1073741804, 0}, {1073741830, 0}}}) {
        // The first pass's sum, 2147483634, still fits. Its midpoint 1073741817 plus a little over
        // 6.5 rounds to 1073741824, and two of those make 2147483648, one above INT32_MAX.
        EXPECT_TRUE(Throws<IntOverflowError>([&] { Run(corners, 2); }, "Integer overflow")) << Show(corners);
        // Two corners doubled once; the pass that threw must not advance the count to 8.
        EXPECT_EQ(WorkCount, 4) << "the first pass completed";
    }
}
