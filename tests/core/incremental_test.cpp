// SPDX-License-Identifier: MIT
// The incremental refresh against the full one: after every drag the list,
// WorkCount, NextPts and the curve drawn from it are those of RefreshResult
// run afresh, and every pixel in which the curve changed lies in the box
// the update reports; and its rounding of a run of points, vectorised and
// plain, against RoundCoord, and the bounds of a run, vectorised and plain,
// against the smallest and largest coordinates.
#include "incremental.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "canvas.h"
#include "checked.h"
#include "files.h"
#include "polygon.h"
#include "polygon_state.h"
#include "refresh.h"
#include "resultlist.h"
#include "roundrun.h"
#include "subdivide.h"
#include "subdivide_pass.h"

using namespace lumask;

namespace {

constexpr int W = 640, H = 600;

// A white picture with the black brush the scene leaves for the circles.
struct TPicture {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(W) * H, clWhite);
    TCanvas canvas{pixels.data(), W, H, W};
    TPicture() { canvas.SetBrushColor(clBlack); }
};

using IncrementalRefresh = PolygonStateTest;

// The outcome of the full refresh for the state as it stands, and the
// incremental refresh's, compared; returns the curve the incremental one
// drew.
std::vector<uint32_t> CompareWithTheFullRefresh(TIncrementalRefresh& incremental, TResultList& list, int32_t passes,
                                         bool circles, const TPointsFile& file, const std::string& step) {
    const TIncrementalRefresh::TChange change = incremental.Update(list, passes);
    EXPECT_NE(change.outcome, TIncrementalRefresh::TOutcome::Declined) << step;
    const int32_t count = WorkCount;
    const std::vector<TPointF> next(NextPts.begin(), NextPts.begin() + count);
    TPicture drawn;
    incremental.DrawCurve(drawn.canvas, circles);

    TPicture full;
    TResultList fullList;
    RefreshResult(full.canvas, fullList, passes, circles, file);
    EXPECT_EQ(count, WorkCount) << step;
    EXPECT_TRUE(std::memcmp(next.data(), NextPts.data(), sizeof(TPointF) * size_t(count)) == 0) << step;
    EXPECT_TRUE(list.Text() == fullList.Text()) << step;
    EXPECT_EQ(list.Count(), fullList.Count()) << step;
    EXPECT_TRUE(drawn.pixels == full.pixels) << step;
    EXPECT_EQ(drawn.canvas.PenPos(), full.canvas.PenPos()) << step;
    EXPECT_EQ(drawn.canvas.PenWidth(), full.canvas.PenWidth()) << step;
    EXPECT_EQ(drawn.canvas.PenColor(), full.canvas.PenColor()) << step;
    return drawn.pixels;
}

}  // namespace

TEST_F(IncrementalRefresh, DragsGiveWhatTheFullRefreshGives) {
    std::mt19937 rng(42);
    TTempDir dir;
    const auto any = [&](int lo, int hi) { return int32_t(lo + int(rng() % uint32_t(hi - lo + 1))); };
    for (int polygon = 0; polygon < 60; ++polygon) {
        const int32_t n = polygon < 5 ? 2 + polygon : any(2, 70);
        std::vector<TPoint> corners;
        for (int32_t i = 0; i < n; ++i) corners.push_back({any(2, 58) * 10, any(2, 55) * 10});
        SetCorners(corners);
        const int32_t passes = polygon % 9 == 0 ? any(-1, 0) : polygon % 7 == 0 ? 12 : any(1, 10);
        const bool circles = polygon % 3 != 0;
        TIncrementalRefresh incremental;
        TResultList list;
        const std::string name = std::to_string(n) + " corners, " + std::to_string(passes) + " passes";
        std::vector<uint32_t> before = CompareWithTheFullRefresh(incremental, list, passes, circles, {dir.file().string()}, name);
        for (int drag = 0; drag < 12; ++drag) {
            // The first and the last corner too, where the change wraps round.
            const int32_t k = drag == 0 ? 0 : drag == 1 ? n - 1 : any(0, n - 1);
            Corners[size_t(k)] = drag % 4 == 3 ? TPoint{any(2, 58) * 10, any(2, 55) * 10}
                                               : TPoint{Corners[size_t(k)].X + any(-1, 1) * 10, Corners[size_t(k)].Y + 10};
            if (drag == 5 && n > 3) Corners[size_t(k + 2) % size_t(n)].X += 20;  // two corners apart
            const std::string step = name + ", drag " + std::to_string(drag) + " of corner " + std::to_string(k);
            const TIncrementalRefresh::TChange change = incremental.Update(list, passes);
            ASSERT_EQ(change.outcome, TIncrementalRefresh::TOutcome::Updated) << step;
            const std::vector<uint32_t> after = CompareWithTheFullRefresh(incremental, list, passes, circles, {dir.file().string()}, step);
            const TPixelBox box = change.curve;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    if (before[size_t(y) * W + x] != after[size_t(y) * W + x]) {
                        ASSERT_TRUE(x >= box.left && x < box.right && y >= box.top && y < box.bottom)
                            << step << ": (" << x << ", " << y << ") changed outside the curve's box";
                    }
            before = after;
        }
    }
}

TEST_F(IncrementalRefresh, SameCornersChangeNothing) {
    TIncrementalRefresh incremental;
    TResultList list;
    EXPECT_EQ(incremental.Update(list, 3).outcome, TIncrementalRefresh::TOutcome::Rebuilt);
    const std::string text(list.Text());
    const TIncrementalRefresh::TChange change = incremental.Update(list, 3);
    EXPECT_EQ(change.outcome, TIncrementalRefresh::TOutcome::Updated);
    EXPECT_TRUE(change.curve.Empty() && change.corners.Empty());
    EXPECT_EQ(list.Text(), text);
    EXPECT_EQ(incremental.Update(list, 2).outcome, TIncrementalRefresh::TOutcome::Rebuilt) << "another pass count";
    EXPECT_EQ(list.Count(), 16);
}

// A subdivision between two updates (here at another pass count, which the
// incremental refresh does not see) overwrites NextPts; the next update, which
// computes nothing or only a changed corner's reach, still leaves NextPts
// as the full refresh would.
TEST_F(IncrementalRefresh, NextPtsAreTheResultAgainAfterAnotherSubdivision) {
    for (const bool moved : {false, true}) {
        ResetToDrawingArea();
        TIncrementalRefresh incremental;
        TResultList list;
        incremental.Update(list, 3);
        WorkCount = CornerCount;
        Subdivide(5);
        if (moved) Corners[2].X -= 10;
        EXPECT_EQ(incremental.Update(list, 3).outcome, TIncrementalRefresh::TOutcome::Updated);
        const std::vector<TPointF> next(NextPts.begin(), NextPts.begin() + WorkCount);
        WorkCount = CornerCount;
        Subdivide(3);
        ASSERT_EQ(next.size(), size_t(WorkCount));
        EXPECT_TRUE(std::memcmp(next.data(), NextPts.data(), sizeof(TPointF) * next.size()) == 0)
            << (moved ? "a corner moved" : "nothing changed");
    }
}

// A corner beyond the limit could raise an error somewhere in the repaint:
// the full refresh must run, and the incremental one changes nothing it
// leaves.
TEST_F(IncrementalRefresh, DeclinesCornersBeyondTheLimit) {
    TIncrementalRefresh incremental;
    TResultList list;
    incremental.Update(list, 3);
    const std::string text(list.Text());
    // Another subdivision since: the buffers hold its result, which a
    // declined update must not replace with its own.
    WorkCount = CornerCount;
    Subdivide(5);
    const int32_t count = WorkCount;
    const std::vector<TPointF> next(NextPts.begin(), NextPts.begin() + count);
    for (const TPoint far : {TPoint{TameLimit + 1, 0}, TPoint{0, -TameLimit - 1}, TPoint{INT32_MAX, 0}}) {
        Corners[1] = far;
        EXPECT_EQ(incremental.Update(list, 3).outcome, TIncrementalRefresh::TOutcome::Declined);
        EXPECT_EQ(list.Text(), text);
        EXPECT_EQ(WorkCount, count);
        EXPECT_TRUE(std::equal(next.begin(), next.end(), NextPts.begin()));
        SetCorners({{0, 0}, far});
        EXPECT_EQ(incremental.Update(list, 3).outcome, TIncrementalRefresh::TOutcome::Declined) << "a new polygon";
        SetCorners({far});
        EXPECT_EQ(incremental.Update(list, 3).outcome, TIncrementalRefresh::TOutcome::Declined)
            << "one corner: its marker may fail before the refresh would run";
        ResetToDrawingArea();
        incremental.Update(list, 3);
        WorkCount = CornerCount;
        Subdivide(5);
    }
    Corners[1] = {TameLimit, -TameLimit};
    EXPECT_EQ(incremental.Update(list, 3).outcome, TIncrementalRefresh::TOutcome::Updated) << "the limit itself";
}

// Runs of any length (the vectorised form takes two points at a time) of
// coordinates a pass gives: near the halves, where the double sum could
// round up onto an integer, both signs of zero and of the halves, and up
// to 2^30.
TEST(RoundRun, BothFormsRoundAsRoundCoord) {
    std::mt19937_64 rng(3);
    const auto any = [&]() -> double {
        const double base = double(int64_t(rng() % 2048) - 1024) + (rng() % 2 ? 0.5 : 0.0);
        switch (rng() % 6) {
            case 0: return std::nextafter(base, 1e9);
            case 1: return std::nextafter(base, -1e9);
            case 2: return base;
            case 3: return (rng() % 2 ? -1.0 : 1.0) * std::ldexp(double(rng() % 1000000), -int(rng() % 60));
            case 4: return (rng() % 2 ? -1.0 : 1.0) * (0x1p30 - double(rng() % 1000) / 8);
            default: return rng() % 2 ? -0.0 : std::nextafter(0.5, 0.0);
        }
    };
    for (int round = 0; round < 3000; ++round) {
        const int32_t n = round < 10 ? round : int32_t(rng() % 40);
        std::vector<TPointF> from(size_t(n) + 1);
        for (TPointF& p : from) p = {any(), any()};
        std::vector<TPoint> plain(size_t(n) + 1, {7, 7}), vectorised(size_t(n) + 1, {7, 7});
        RoundRunPlain(from.data(), plain.data(), n);
        for (int32_t i = 0; i < n; ++i)
            ASSERT_EQ(plain[size_t(i)], (TPoint{RoundCoord(from[size_t(i)].X), RoundCoord(from[size_t(i)].Y)}))
                << std::hexfloat << from[size_t(i)].X << ", " << from[size_t(i)].Y;
        // Where the processor has AVX2 the vectorised form runs, and says
        // so: else this comparison would pass with the plain form alone.
        const bool ran = RoundRunVectorised(from.data(), vectorised.data(), n);
        if (VectorisedCutAvailable()) {
            ASSERT_TRUE(ran) << "the processor has AVX2, the vectorised form must run";
        }
        if (!ran) continue;
        ASSERT_TRUE(vectorised == plain) << "round " << round << ", " << n << " points";
        EXPECT_EQ(vectorised[size_t(n)], (TPoint{7, 7})) << "nothing past the run";
    }
}

// Runs of every length round the four-point step, coordinates anywhere in
// the 32-bit range with its ends, starting from bounds that the run may or
// may not widen.
TEST(WidenBounds, BothFormsTakeInEveryPointOfTheRun) {
    std::mt19937_64 rng(5);
    const auto any = [&]() -> int32_t {
        switch (rng() % 4) {
            case 0: return INT32_MIN + int32_t(rng() % 3);
            case 1: return INT32_MAX - int32_t(rng() % 3);
            case 2: return int32_t(rng() % 2001) - 1000;
            default: return static_cast<int32_t>(static_cast<uint32_t>(rng()));
        }
    };
    for (int round = 0; round < 3000; ++round) {
        const int32_t n = round < 20 ? round : int32_t(rng() % 40);
        std::vector<TPoint> points(size_t(n) + 1);
        for (TPoint& p : points) p = {any(), any()};
        TPoint lo{any(), any()}, hi{any(), any()};
        TPoint wantLo = lo, wantHi = hi;
        for (int32_t i = 0; i < n; ++i) {
            const TPoint p = points[size_t(i)];
            wantLo = {std::min(wantLo.X, p.X), std::min(wantLo.Y, p.Y)};
            wantHi = {std::max(wantHi.X, p.X), std::max(wantHi.Y, p.Y)};
        }
        TPoint plainLo = lo, plainHi = hi;
        WidenBoundsPlain(points.data(), n, plainLo, plainHi);
        ASSERT_EQ(plainLo, wantLo) << "round " << round << ", " << n << " points";
        ASSERT_EQ(plainHi, wantHi) << "round " << round << ", " << n << " points";
        TPoint vectorisedLo = lo, vectorisedHi = hi;
        if (!WidenBoundsVectorised(points.data(), n, vectorisedLo, vectorisedHi)) continue;
        ASSERT_EQ(vectorisedLo, wantLo) << "round " << round << ", " << n << " points";
        ASSERT_EQ(vectorisedHi, wantHi) << "round " << round << ", " << n << " points";
    }
}
