// SPDX-License-Identifier: MIT
// The corner-cutting subdivision: known results, counts and the buffers'
// limit, its errors; and its vectorised pass against the plain one, bit for
// bit, errors and partly written passes included.
#include "subdivide.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "checked.h"
#include "doubles.h"
#include "expect_error.h"
#include "polygon.h"
#include "polygon_state.h"
#include "startup_curve.h"
#include "subdivide_pass.h"
#include "table.h"

using namespace lumask;

namespace {

using Points = std::vector<TPoint>;

class Subdivision : public PolygonStateTest {
protected:
    // Runs the subdivision the way the refresh does and returns the rounded
    // result.
    static Points Run(const Points& corners, int32_t passes) {
        SetCorners(corners);
        WorkCount = CornerCount;
        Subdivide(passes);
        Points out;
        for (int32_t i = 0; i < WorkCount; ++i) out.push_back({RoundCoord(NextPts[i].X), RoundCoord(NextPts[i].Y)});
        return out;
    }
};

std::string Show(const Points& pts) {
    std::string s;
    for (const TPoint& p : pts) s += "(" + std::to_string(p.X) + ", " + std::to_string(p.Y) + ") ";
    return s;
}

}  // namespace

TEST_F(Subdivision, KnownResults) {
    const TTable<const char*, Points, int32_t, Points> rows = {
        {"frame, 1 pass", FramePolygon, 1,
         {{200, 150}, {400, 150}, {500, 225}, {500, 375}, {400, 450}, {200, 450}, {100, 375}, {100, 225}}},
        {"frame, 2 passes: 262 where exact quarter points give 263", FramePolygon, 2,
         {{250, 150}, {350, 150}, {425, 169}, {475, 206}, {500, 262}, {500, 338}, {475, 394}, {425, 431},
          {350, 450}, {250, 450}, {175, 431}, {125, 394}, {100, 338}, {100, 262}, {125, 206}, {175, 169}}},
        {"frame, 3 passes: 437 and 163 show the offset and rounded-midpoint quirks", FramePolygon, 3,
         StartupCurve()},
        {"triangle: the offset is a little over a quarter, so 137 not 138", {{100, 150}, {250, 150}, {100, 300}},
         1, {{137, 150}, {213, 150}, {213, 187}, {137, 263}, {100, 263}, {100, 187}}},
        {"two corners, 1 pass: there and back", {{100, 150}, {200, 150}}, 1,
         {{125, 150}, {175, 150}, {175, 150}, {125, 150}}},
        {"two corners, 2 passes", {{100, 150}, {200, 150}}, 2,
         {{137, 150}, {163, 150}, {175, 150}, {175, 150}, {163, 150}, {137, 150}, {125, 150}, {125, 150}}},
        {"a repeated corner yields its own point twice", {{100, 100}, {100, 100}, {200, 100}}, 1,
         {{100, 100}, {100, 100}, {125, 100}, {175, 100}, {175, 100}, {125, 100}}},
        // 1 / (2.82843 * 1.41421) = 1/4 + 3.756068e-7, so an edge of length d
        // puts its new points d/2 -+ (d/4 + d * 3.756068e-7) from its start:
        // 166396.5 + 9.87e-7 and 499190.5 - 9.87e-7 for 665,587, 166397.5 -
        // 5.15e-7 and 499193.5 + 5.15e-7 for 665,591. Either constant one up
        // or down in its last digit, or the scale by 1.00001, moves them by
        // 0.2 to 0.6 pixel across those halves; so does any change of the
        // divisors' product beyond about one part in 10^11.
        {"edges of 665,587 and 665,591 put points within a millionth of a half",
         {{0, 0}, {665587, 0}, {665587, 665591}, {0, 665591}}, 1,
         {{166397, 0}, {499190, 0}, {665587, 166397}, {665587, 499194}, {499190, 665591}, {166397, 665591},
          {0, 499194}, {0, 166397}}},
        {"pass count 0 gives the polygon itself", FramePolygon, 0, FramePolygon},
        {"negative pass count gives the polygon itself", FramePolygon, -9, FramePolygon},
    };
    for (const auto& [name, corners, passes, expected] : rows)
        EXPECT_EQ(Show(Run(corners, passes)), Show(expected)) << name;
}

namespace {

// One pass evaluated from the cut's rule alone, apart from the code under
// test: the constants written out here, every step in long double, a double
// wherever the cut's rule stores a value. For coordinates well inside the 32-bit
// range, where the rounding needs no range test.
std::vector<TPointF> CutByTheRule(const std::vector<TPointF>& work) {
    constexpr long double edgeDivisor = 2.82843L;
    constexpr long double offsetDivisor = 1.41421L;
    constexpr double cutScale = 1.0;
    const auto store = [](long double v) { return static_cast<double>(v); };
    const auto round = [](double v) { return static_cast<int32_t>(std::trunc(static_cast<long double>(v) + 0.5L)); };
    std::vector<TPointF> next;
    for (size_t k = 0; k < work.size(); ++k) {
        const TPointF h = work[k], o = work[(k + 1) % work.size()];
        const int32_t ax = round(h.X), ay = round(h.Y), bx = round(o.X), by = round(o.Y);
        const double dx = store(static_cast<long double>(o.X) - h.X), dy = store(static_cast<long double>(o.Y) - h.Y);
        const double ux = store(dx / edgeDivisor), uy = store(dy / edgeDivisor);
        const double mx = store((ax + bx) / 2.0L), my = store((ay + by) / 2.0L);
        const long double sx = cutScale * static_cast<long double>(ux) / offsetDivisor;
        const long double sy = cutScale * static_cast<long double>(uy) / offsetDivisor;
        next.push_back({store(mx - sx), store(my - sy)});
        next.push_back({store(sx + mx), store(sy + my)});
    }
    return next;
}

}  // namespace

TEST_F(Subdivision, EveryDoubleIsTheRulesOwn) {
    // Bit for bit, so that a constant or a step held at the wrong precision
    // shows even where no rounded pixel moves.
    std::mt19937_64 rng(19);
    const auto any = [&](int lo, int hi) { return lo + int(rng() % uint64_t(hi - lo + 1)); };
    // Edges of 2049 and 4403 are the shortest whose first quotient, and so
    // whose new points, change when 2.82843 is held as a double.
    std::vector<Points> polygons = {FramePolygon, {{100, 150}, {250, 150}, {100, 300}},
                                    {{0, 0}, {665587, 0}, {665587, 665591}, {0, 665591}},
                                    {{0, 0}, {2049, 0}, {2049, 4403}}};
    for (int i = 0; i < 60; ++i) {
        Points p(size_t(any(2, 9)));
        const int scale = i % 3 == 0 ? 10 : i % 3 == 1 ? 1 : 4099;  // snapped, any pixel, far out
        for (TPoint& c : p) c = {any(-20, 70) * scale, any(-20, 60) * scale};
        polygons.push_back(p);
    }
    for (const Points& corners : polygons) {
        std::vector<TPointF> expected;
        for (const TPoint& c : corners) expected.push_back({double(c.X), double(c.Y)});
        for (int32_t passes = 1; passes <= 6; ++passes) {
            expected = CutByTheRule(expected);
            Run(corners, passes);
            ASSERT_EQ(WorkCount, int32_t(expected.size()));
            for (size_t i = 0; i < expected.size(); ++i)
                ASSERT_TRUE(SameBits(NextPts[i], expected[i]))
                    << Show(corners) << passes << " passes, point " << i << ": (" << Hex(NextPts[i].X) << ", "
                    << Hex(NextPts[i].Y) << "), the cut's rule gives (" << Hex(expected[i].X) << ", " << Hex(expected[i].Y)
                    << ")";
        }
    }
}

// The passes take the buffers in turns: whatever the count's parity, the
// result ends in NextPts and the pass before it in WorkPts.
TEST_F(Subdivision, ResultInNextPtsAndThePassBeforeInWorkPts) {
    const Points triangle = {{100, 150}, {250, 150}, {100, 300}};
    for (int32_t passes = 0; passes <= 5; ++passes) {
        Run(triangle, passes - 1);
        const std::vector<TPointF> before(NextPts.begin(), NextPts.begin() + WorkCount);
        Run(triangle, passes);
        const std::vector<TPointF> work(WorkPts.begin(), WorkPts.begin() + int32_t(before.size()));
        EXPECT_TRUE(work == before) << passes << " passes";
        if (passes == 0) {
            EXPECT_TRUE(std::equal(before.begin(), before.end(), NextPts.begin())) << "no pass: both hold the corners";
        }
    }
}

TEST_F(Subdivision, PassCountBelowOneDoesNotShowStaleResults) {
    Run(FramePolygon, 3);
    const Points triangle = {{0, 0}, {10, 0}, {0, 10}};
    EXPECT_EQ(Show(Run(triangle, 0)), Show(triangle));
    EXPECT_EQ(WorkCount, 3);
}

TEST_F(Subdivision, CountsDoubleUntilTheBuffersAreFull) {
    const TTable<int32_t, int32_t, int32_t, const char*> rows = {
        {64, 10, 65536, "the largest 10-pass polygon fills the buffers exactly"},
        {4, 14, 65536, "4 corners fit 14 passes"},
        {4, 15, 65536, "a 15th pass does not fit: stops after 14"},
        {8192, 3, 65536, "3 passes fit 8192 corners"},
        {65, 10, 65 * 512, "65 corners stop after 9 passes"},
        {8193, 3, 8193 * 4, "one corner more stops after 2 passes"},
        {40000, 5, 40000, "no pass fits: the corners themselves"},
        {65536, 1, 65536, "a full corner buffer"},
        {65536, 0, 65536, "a full corner buffer, no pass: the copy stays inside the buffers"},
        {3, 99, 3 * 16384, "a typed 99 runs what fits"},
    };
    // Every run works in the storage of the reset: nothing is reallocated.
    const TPoint* corners = Corners.data();
    const TPointF* work = WorkPts.data();
    const TPointF* next = NextPts.data();
    for (const auto& [count, passes, expected, guards] : rows) {
        Points polygon;
        for (int32_t i = 0; i < count; ++i) polygon.push_back({(i % 64) * 10, (i / 64) * 10});
        SetCorners(polygon);
        WorkCount = CornerCount;
        Subdivide(passes);
        EXPECT_EQ(WorkCount, expected) << count << " x " << passes << ": " << guards;
        EXPECT_EQ(Corners.data(), corners) << guards;
        EXPECT_EQ(WorkPts.data(), work) << guards;
        EXPECT_EQ(NextPts.data(), next) << guards;
        EXPECT_EQ(WorkPts.size(), size_t(PointCapacity)) << guards;
        EXPECT_EQ(NextPts.size(), size_t(PointCapacity)) << guards;
    }
}

TEST_F(Subdivision, ExtremeCoordinatesRaiseOverflowAndRangeErrors) {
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
        EXPECT_TRUE(Throws<IntOverflowError>([&] { Run(corners, 2); }, "Integer overflow")) << Show(corners);
        EXPECT_EQ(WorkCount, 4) << "the first pass completed";
    }
}

namespace {

// What one run of Subdivide left: the error it raised ("none" if it
// completed), WorkCount and both whole buffers, leftovers included.
struct TRunResult {
    std::string error = "none";
    int32_t workCount = 0;
    TPointArrayF work, next;
};

TRunResult RunPath(bool vectorised, const std::vector<TPoint>& corners, int32_t passes, const TPointArrayF& work,
                   const TPointArrayF& next) {
    SetVectorisedSubdivision(vectorised);
    SetCorners(corners);
    WorkCount = CornerCount;
    WorkPts = work;
    NextPts = next;
    TRunResult r;
    try {
        Subdivide(passes);
    } catch (const CoreError& e) {
        r.error = e.what();
    }
    r.workCount = WorkCount;
    r.work = WorkPts;
    r.next = NextPts;
    return r;
}

template <class Points>
::testing::AssertionResult SameBuffer(const char* name, const Points& vectorised, const Points& plain) {
    for (size_t i = 0; i < vectorised.size(); ++i)
        if (!SameBits(vectorised[i], plain[i]))
            return ::testing::AssertionFailure() << name << "[" << i << "] = (" << Hex(vectorised[i].X) << ", "
                                                 << Hex(vectorised[i].Y) << "), plain path (" << Hex(plain[i].X) << ", "
                                                 << Hex(plain[i].Y) << ")";
    return ::testing::AssertionSuccess();
}

// Runs Subdivide on the vectorised and on the plain path from the same
// buffer contents and compares the error, WorkCount and both whole buffers,
// so that a pass abandoned part way must have written the same entries.
::testing::AssertionResult PathsAgree(const std::vector<TPoint>& corners, int32_t passes) {
    const TPointArrayF work = WorkPts, next = NextPts;
    const TRunResult vectorised = RunPath(true, corners, passes, work, next);
    const TRunResult plain = RunPath(false, corners, passes, work, next);
    if (vectorised.error != plain.error)
        return ::testing::AssertionFailure() << "error \"" << vectorised.error << "\", plain path \"" << plain.error << "\"";
    if (vectorised.workCount != plain.workCount)
        return ::testing::AssertionFailure() << "WorkCount " << vectorised.workCount << ", plain path " << plain.workCount;
    if (auto r = SameBuffer("WorkPts", vectorised.work, plain.work); !r) return r;
    return SameBuffer("NextPts", vectorised.next, plain.next);
}

// A polygon of the kind named by `shape`, with `n` corners.
std::vector<TPoint> MakePolygon(int shape, int n, std::mt19937_64& rng) {
    std::vector<TPoint> c(static_cast<size_t>(n));
    auto any = [&](int64_t lo, int64_t hi) { return int32_t(lo + int64_t(rng() % uint64_t(hi - lo + 1))); };
    // Per polygon, so that its edges stay short: which axis takes the large
    // coordinates, and whether they are mirrored below zero.
    const bool swapAxes = rng() & 1, mirror = rng() % 4 == 0;
    for (int i = 0; i < n; ++i) {
        switch (shape) {
            case 0:  // snapped corners in and around the window, as the mouse makes them
                c[i] = {any(-5, 65) * 10, any(-5, 60) * 10};
                break;
            case 1:  // a small polygon straddling zero: signs change, values pass near 0
                c[i] = {any(-3, 3), any(-3, 3)};
                break;
            case 2:  // far from the origin, where ulps are large
                c[i] = {any(-(1 << 29), 1 << 29), any(-(1 << 29), 1 << 29)};
                break;
            case 3:  // repeated and collinear corners: zero differences
                c[i] = {i / 3 * 10, 150};
                break;
            case 4:  // any pixel of the window
                c[i] = {any(0, 600), any(0, 560)};
                break;
            case 5:  // across 2^30 (and its mirror): points between two corners may
                     // round to 2^30, and two such endpoints sum to 2^31
                c[i] = {(mirror ? -1 : 1) * ((1 << 30) + any(-40, 8)), any(-3, 3)};
                if (swapAxes) std::swap(c[i].X, c[i].Y);
                break;
            default:  // at the ends of the 32-bit range: overflow and range errors
                c[i] = {(rng() & 1) ? INT32_MAX - any(0, 40) : INT32_MIN + any(0, 40), any(-2, 2)};
                if (swapAxes) std::swap(c[i].X, c[i].Y);
                break;
        }
    }
    return c;
}

// Compares the vectorised path with the plain one; skipped where the
// processor has only the plain one, and in the run that has the vectorised
// path switched off, which would repeat the same comparison.
class SubdivisionPaths : public PolygonStateTest {
protected:
    void SetUp() override {
        PolygonStateTest::SetUp();
        if (!VectorisedCutAvailable()) GTEST_SKIP() << "this processor has no AVX2 and FMA: only the plain path runs";
        if (!m_vectorised) GTEST_SKIP() << "the vectorised path is off for this run; the run with it on compares the two";
    }
    void TearDown() override {
        SetVectorisedSubdivision(m_vectorised);
        PolygonStateTest::TearDown();
    }
    const bool m_vectorised = VectorisedSubdivisionInUse();
};

}  // namespace

TEST_F(SubdivisionPaths, AgreeBitForBitOnManyPolygons) {
    // Every shape at every pass count that fits, millions of edges in all;
    // each run is compared whole, leftovers of earlier runs in the buffers
    // included. About one coordinate in a thousand takes the exact fallback
    // of the vectorised path, so thousands of those are compared too, and the
    // shapes near +-2^30 and +-2^31 end many runs with an error part way
    // through a pass.
    std::mt19937_64 rng(77);
    const char* shapes[] = {"snapped", "around zero", "far out", "repeated", "any pixel", "near 2^30", "range ends"};
    for (int round = 0; round < 120; ++round) {
        for (int shape = 0; shape < 7; ++shape) {
            const int n = 2 + int(rng() % (round < 100 ? 40 : 3000));
            const int32_t passes = int32_t(rng() % 12);
            const std::vector<TPoint> corners = MakePolygon(shape, n, rng);
            ASSERT_TRUE(PathsAgree(corners, passes))
                << shapes[shape] << " polygon of " << n << " corners, " << passes << " passes, round " << round;
        }
    }
}

// The padded buffers' passes against SubdivideInto's: the same doubles in
// `next`, or the same error, on every shape, the wrap's last edges and the
// exact fallback included.
TEST_F(SubdivisionPaths, PaddedBuffersGiveTheSameDoublesAndErrors) {
    std::mt19937_64 rng(91);
    const auto run = [](bool padded, const std::vector<TPoint>& c, int32_t passes, std::vector<TPointF>& next) {
        const int32_t n = int32_t(c.size());
        const size_t room = (size_t(n) << PassesThatFit(n, passes)) + 2;
        std::vector<TPointF> work(room);
        next.assign(room, TPointF{});
        try {
            if (padded)
                SubdivideIntoPadded(c.data(), n, passes, work.data(), next.data());
            else
                SubdivideInto(c.data(), n, passes, work.data(), next.data());
        } catch (const CoreError& e) {
            return std::string(e.what());
        }
        next.resize(room - 2);
        return std::string();
    };
    for (int round = 0; round < 300; ++round)
        for (int shape = 0; shape < 7; ++shape) {
            const int n = 2 + int(rng() % (round < 250 ? 12 : 600));
            const int32_t passes = int32_t(rng() % 8);
            const std::vector<TPoint> corners = MakePolygon(shape, n, rng);
            std::vector<TPointF> padded, plain;
            const std::string error = run(true, corners, passes, padded);
            ASSERT_EQ(error, run(false, corners, passes, plain)) << "shape " << shape << ", " << n << " corners";
            if (error.empty()) {
                ASSERT_TRUE(SameBuffer("next", padded, plain)) << "shape " << shape << ", " << n << " corners";
            }
        }
}

// The open line's passes, short lines' edges in pairs against the plain
// pass: the same doubles in both buffers, or the same error, on every shape
// with its ends kept or not.
TEST_F(SubdivisionPaths, LinesGiveTheSameDoublesAndErrors) {
    std::mt19937_64 rng(23);
    const auto run = [](bool vectorised, const std::vector<TPoint>& c, int32_t passes, bool keepFirst, bool keepLast,
                        std::vector<TPointF>& work, std::vector<TPointF>& next) {
        SetVectorisedSubdivision(vectorised);
        const int32_t n = int32_t(c.size());
        const size_t room = size_t(LinePointsAfterCut(n, passes)) + 1;
        work.assign(room, TPointF{-1.25, -1.25});
        next.assign(room, TPointF{-1.25, -1.25});
        try {
            SubdivideLineInto(c.data(), n, passes, keepFirst, keepLast, work.data(), next.data());
        } catch (const CoreError& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    for (int round = 0; round < 400; ++round)
        for (int shape = 0; shape < 7; ++shape) {
            const int n = 2 + int(rng() % (round < 350 ? 10 : 300));
            const int32_t passes = int32_t(rng() % 7);
            const bool keepFirst = rng() & 1, keepLast = rng() & 1;
            const std::vector<TPoint> line = MakePolygon(shape, n, rng);
            std::vector<TPointF> work, next, plainWork, plainNext;
            const std::string error = run(true, line, passes, keepFirst, keepLast, work, next);
            const auto where = [&] { return "shape " + std::to_string(shape) + ", " + std::to_string(n) + " points, " +
                                            std::to_string(passes) + " passes"; };
            ASSERT_EQ(error, run(false, line, passes, keepFirst, keepLast, plainWork, plainNext)) << where();
            ASSERT_TRUE(SameBuffer("work", work, plainWork)) << where();
            ASSERT_TRUE(SameBuffer("next", next, plainNext)) << where();
        }
}

TEST_F(SubdivisionPaths, AgreeOnTheBenchmarkPolygons) {
    std::vector<TPoint> ring(64), figure(8192);
    for (int i = 0; i < 64; ++i) {
        const double t = 2 * M_PI * i / 64;
        ring[i] = {int32_t(std::lround(300 + 140 * std::cos(t))) / 10 * 10,
                   int32_t(std::lround(300 + 140 * std::sin(t))) / 10 * 10};
    }
    for (int i = 0; i < 8192; ++i) {
        const double t = 2 * M_PI * i / 8192;
        figure[i] = {int32_t(std::lround(300 + 190 * std::sin(37 * t))) / 10 * 10,
                     int32_t(std::lround(300 + 140 * std::sin(41 * t + 0.5))) / 10 * 10};
    }
    EXPECT_TRUE(PathsAgree({{100, 150}, {500, 150}, {500, 450}, {100, 450}}, 14)) << "frame, 14 passes";
    EXPECT_TRUE(PathsAgree(ring, 10)) << "64 corners, 10 passes";
    EXPECT_TRUE(PathsAgree(figure, 3)) << "8192 corners, 3 passes";
}

TEST_F(SubdivisionPaths, RaiseTheSameErrorAfterTheSameOutput) {
    const TTable<std::vector<TPoint>, int32_t, const char*> rows = {
        {{{INT32_MAX, 0}, {INT32_MAX, 0}, {0, 0}, {10, 10}, {20, 20}, {30, 30}}, 1,
         "midpoint sum overflows at the first edge"},
        {{{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}, {INT32_MAX, 5}, {INT32_MAX, 6}, {50, 0}}, 1,
         "overflow in the middle of a pass, after output was written"},
        {{{INT32_MAX, 0}, {INT32_MAX - 1, 0}, {INT32_MAX, 1}, {INT32_MAX - 1, 1}, {0, 0}, {1, 1}}, 3,
         "points beyond 2^31 - 1/2 after a pass: a range error in the next"},
        {{{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}, {0, 0}, {5, 5}}, 4, "the far ends of the range"},
        {{{0, 1073741804}, {0, 1073741830}}, 2,
         "points in [2^30 - 1/2, 2^30) round to 2^30, and two of them sum to 2^31"},
        {{{1073741804, 0}, {1073741830, 0}}, 2, "the same in x"},
        {{{0, 0}, {10, 0}, {20, 0}, {1073741822, 0}, {1073741824, 0}, {1073741822, 0}, {30, 0}, {40, 0}}, 2,
         "the same in the middle of a vectorised pass, after output was written"},
        {{{0, -1073741804}, {0, -1073741830}}, 3, "the mirror below -2^30 fits"},
        {{{0, 1073741823}, {0, 1073741823}, {0, 1073741824}, {0, 1073741824}}, 1, "2^30 - 1 and 2^30 exactly"},
    };
    for (const auto& [corners, passes, guards] : rows) EXPECT_TRUE(PathsAgree(corners, passes)) << guards;
}


namespace {

// What one pass left: the error it raised ("none" if it completed) and the
// whole output, entries it did not write still holding the sentinel.
struct TPassResult {
    std::string error = "none";
    std::vector<TPointF> next;
};

// Edges first .. end-1 of a pass, the whole pass by default.
TPassResult RunOnePass(bool vectorised, const std::vector<TPointF>& work, int32_t first = 0, int32_t end = -1) {
    const int32_t n = int32_t(work.size());
    if (end < 0) end = n;
    TPassResult r;
    r.next.assign(2 * work.size(), TPointF{-1.25, -1.25});
    try {
        if (vectorised)
            EXPECT_TRUE(CutEdgesVectorised(work.data(), r.next.data(), n, first, end));
        else
            CutEdgesPlain(work.data(), r.next.data(), n, first, end);
    } catch (const CoreError& e) {
        r.error = e.what();
    }
    return r;
}

::testing::AssertionResult PassesAgree(const std::vector<TPointF>& work, int32_t first = 0, int32_t end = -1) {
    const TPassResult vectorised = RunOnePass(true, work, first, end);
    const TPassResult plain = RunOnePass(false, work, first, end);
    if (vectorised.error != plain.error)
        return ::testing::AssertionFailure() << "error \"" << vectorised.error << "\", plain pass \"" << plain.error << "\"";
    return SameBuffer("next", vectorised.next, plain.next);
}

// One coordinate of the kind named by `kind`, `sign` giving its side of 0
// where the kind has a far-out magnitude.
double AnyCoordinate(int kind, double sign, std::mt19937_64& rng) {
    const auto steps = [&](int from, int to) { return double(from + int(rng() % uint64_t(to - from))); };
    switch (kind) {
        case 0:  // the window and around it, with fractions a pass makes
            return steps(-50, 650) + steps(0, 64) / 64;
        case 1:  // a few units below +-2^30 and a little above, in eighths:
                 // [2^30 - 1/2, 2^30) rounds to 2^30
            return sign * (0x1p30 + steps(-32, 8) / 8);
        case 2:  // within a few units of +-2^31: the range test
            return sign * (0x1p31 + steps(-32, 32) / 4);
        case 3:  // zeros and tiny values
            return (rng() & 1) ? sign * 0.0 : sign * std::ldexp(1.0, -int(rng() % 1074));
        default: {  // any bit pattern: every exponent, NaNs and infinities
            const uint64_t bits = rng();
            double v;
            std::memcpy(&v, &bits, sizeof v);
            return v;
        }
    }
}

// n points whose first coordinate (the second, with the axes swapped) is of
// the kind named by `kind`, now and then of another kind, and whose other
// coordinate lies in the window; one side of 0 for the whole buffer, so
// that neighbours lie close together as a pass leaves them.
std::vector<TPointF> AnyPoints(int kind, size_t n, std::mt19937_64& rng) {
    const bool swapAxes = rng() & 1;
    const double sign = rng() % 4 == 0 ? -1.0 : 1.0;
    std::vector<TPointF> work(n);
    for (TPointF& p : work) {
        p = {AnyCoordinate(rng() % 8 == 0 ? int(rng() % 5) : kind, sign, rng), AnyCoordinate(0, sign, rng)};
        if (swapAxes) std::swap(p.X, p.Y);
    }
    return work;
}

}  // namespace

TEST_F(SubdivisionPaths, OnePassAgreesOnAnyCoordinates) {
    // A pass on points no polygon of integer corners reaches in one step:
    // fractions of every depth, points just below 2^30 side by side, the
    // ends of the 32-bit range, zeros, NaNs.
    std::mt19937_64 rng(2024);
    const char* kinds[] = {"window", "near 2^30", "near 2^31", "tiny", "any bits"};
    for (int round = 0; round < 40000; ++round) {
        const int kind = round % 5;
        const std::vector<TPointF> work = AnyPoints(kind, 2 + rng() % 40, rng);
        ASSERT_TRUE(PassesAgree(work)) << kinds[kind] << " points, " << work.size() << ", round " << round;
    }
}

// A run of edges, as a refresh that recomputes only what a change affects
// asks for: any start and end, odd or even, up to the last edge, which
// wraps round to point 0; entries outside the run stay unwritten.
TEST_F(SubdivisionPaths, AnyRunOfEdgesAgrees) {
    std::mt19937_64 rng(77);
    for (int round = 0; round < 20000; ++round) {
        const int kind = round % 5 == 4 ? int(rng() % 5) : 0;
        const std::vector<TPointF> work = AnyPoints(kind, 2 + rng() % 40, rng);
        const int32_t n = int32_t(work.size());
        const int32_t first = int32_t(rng() % uint64_t(n + 1));
        const int32_t end = first + int32_t(rng() % uint64_t(n - first + 1));
        ASSERT_TRUE(PassesAgree(work, first, end)) << "edges " << first << " .. " << end << " of " << n;
    }
}

TEST_F(SubdivisionPaths, OnePassRefusesSumsThatMayOverflow) {
    const double below = 0x1p30 - 0.5, justBelow = std::nextafter(0x1p30, 0.0);
    // Neighbours a few units apart, as a pass leaves them, so that the
    // vectorised pass takes the pair rather than handing it on for other
    // reasons.
    const double far = below - 6, inside = std::nextafter(below, 0.0);
    const TTable<std::vector<TPointF>, const char*, const char*> rows = {
        {{{0, below}, {0, justBelow}, {0, far}, {0, far}, {0, far}, {0, far}},
         "Integer overflow", "2^30 - 1/2 and just below 2^30 round to 2^30: the first sum is 2^31"},
        {{{far, 0}, {far, 0}, {justBelow, 0}, {below, 0}, {far, 0}, {far, 0}, {far, 0}, {far, 0}},
         "Integer overflow", "the same in x, in the second pair: the first pair's entries are written"},
        {{{0, inside}, {0, inside}, {0, far}, {0, far}}, "none", "just below the bound: no error"},
        {{{0, -below}, {0, -justBelow}, {0, -far}, {0, -far}}, "none", "the mirror rounds toward zero: no error"},
    };
    for (const auto& [work, error, guards] : rows) {
        EXPECT_TRUE(PassesAgree(work)) << guards;
        EXPECT_EQ(RunOnePass(true, work).error, error) << guards;
    }
}
