// SPDX-License-Identifier: MIT
// Smoothing a coverage in process: the line cut with its ends kept and a
// long line checked a window at a time, the exact tests, the arcs of
// hand-made coverages, what is refused as no coverage, and smoothed arcs
// that would cross or sweep across a neighbour, given fewer passes.
#include "coverage.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "coverage_arithmetic.h"
#include "orient.h"
#include "records_support.h"
#include "subdivide.h"
#include "table.h"

using namespace lumask;

namespace {

using Points = std::vector<TPoint>;
using PointsF = std::vector<TPointF>;

// A coverage of one record a WKT line.
template <class A = TGridArithmetic>
TCoverage<A> Coverage(const std::string& wkt, int32_t passes) {
    TCoverage<A> c;
    for (const TRecord& r : ReadRecords(*WktFormat(), wkt)) {
        EXPECT_FALSE(r.Bad()) << r.Error;
        c.AddRecord();
        const TGeometry& g = r.Geometry;
        const size_t parts = g.Kind == TGeometryKind::MultiPolygon ? g.PartEnds.size() : 1;
        for (size_t q = 0, ring = 0; q < parts; ++q) {
            c.AddPolygon();
            const size_t end = g.Kind == TGeometryKind::MultiPolygon ? size_t(g.PartEnds[q]) : g.Paths();
            for (; ring < end; ++ring) {
                std::vector<typename A::Point> corners;
                for (const TPoint& p : g.Path(ring)) corners.push_back({decltype(A::Point::X)(p.X), decltype(A::Point::Y)(p.Y)});
                c.AddRing(corners);
            }
        }
    }
    c.Prepare(passes, 4);
    return c;
}

template <class A>
std::vector<typename A::Point> Ring(const TCoverage<A>& c, uint32_t ring) {
    A arith;
    std::vector<typename A::Point> out;
    c.SmoothRing(ring, arith, out);
    return out;
}

// The points a ring shares with another, as a set.
template <class P>
std::vector<P> Shared(const std::vector<P>& a, const std::vector<P>& b) {
    std::vector<P> s;
    for (const P& p : a)
        if (std::find(b.begin(), b.end(), p) != b.end() && std::find(s.begin(), s.end(), p) == s.end()) s.push_back(p);
    std::sort(s.begin(), s.end(), [](P x, P y) { return Before(x, y); });
    return s;
}

Points RandomLine(std::mt19937& random, int n) {
    Points line;
    for (int i = 0; i < n; ++i) line.push_back({int32_t(random() % 2000) - 1000, int32_t(random() % 2000) - 1000});
    return line;
}

}  // namespace

TEST(LineCut, KeptEndsAndCounts) {
    // Two edges at a right angle, one pass: the corner cut as the window
    // cuts it (its first edge's second point, the second's first), the
    // ends where they were; without kept ends the end edges are cut too.
    const Points line = {{100, 150}, {500, 150}, {500, 450}};
    std::vector<TPointF> work(8), next(8);
    SubdivideLineInto(line.data(), 3, 1, true, true, work.data(), next.data());
    const auto rounded = [&](int n) {
        Points out;
        for (int i = 0; i < n; ++i) out.push_back({RoundCoord(next[i].X), RoundCoord(next[i].Y)});
        return out;
    };
    EXPECT_EQ(rounded(4), (Points{{100, 150}, {400, 150}, {500, 225}, {500, 450}}));
    SubdivideLineInto(line.data(), 3, 1, false, false, work.data(), next.data());
    EXPECT_EQ(rounded(4), (Points{{200, 150}, {400, 150}, {500, 225}, {500, 375}}));
    EXPECT_EQ(LinePointsAfterCut(3, 3), 10);
    EXPECT_EQ(LinePointsAfterCut(2, 10), 2);
    EXPECT_EQ(LinePassesThatFit(3, 20), 15);
    EXPECT_EQ(LinePassesThatFit(65536, 3), 0);
}

// The check smooths a long arc a window at a time; the writer smooths it
// whole. Windows sharing two corners give exactly the whole line's points
// there, in both arithmetics, and a closed ring's corners round and on by
// two give exactly its ring's points.
template <class A>
void CheckWindows(const std::vector<typename A::Point>& line, int32_t passes, bool closed) {
    A arith;
    std::vector<typename A::Point> whole, piece;
    const size_t n = line.size();
    std::vector<typename A::Point> seq = line;
    if (closed) seq.insert(seq.end(), line.begin(), line.begin() + 2);
    if (closed)
        arith.Ring(line, passes, whole);
    else
        arith.Line(seq, passes, true, true, whole);
    const size_t step = 5, width = 7;
    for (size_t from = 0; from + 2 <= seq.size(); from += step) {
        const size_t count = std::min(width, seq.size() - from);
        const std::vector<typename A::Point> corners(seq.begin() + long(from), seq.begin() + long(from + count));
        arith.Line(corners, passes, !closed && from == 0, !closed && from + count == seq.size(), piece);
        for (size_t i = 0; i < piece.size(); ++i) {
            const size_t at = (from << passes) + i;
            ASSERT_EQ(piece[i], whole[closed ? at % (n << passes) : at]) << "window at " << from << ", point " << i;
        }
        if (from + count == seq.size()) break;
    }
}

TEST(LineCut, WindowsGiveTheWholeLinesPoints) {
    std::mt19937 random(7);
    for (const int32_t passes : {1, 3, 5}) {
        const Points line = RandomLine(random, 23);
        CheckWindows<TGridArithmetic>(line, passes, false);
        CheckWindows<TGridArithmetic>(line, passes, true);
        PointsF real;
        for (const TPoint& p : line) real.push_back({p.X * 0.37 + 1e6, p.Y * 1.13 - 3e5});
        CheckWindows<TDoubleArithmetic>(real, passes, false);
        CheckWindows<TDoubleArithmetic>(real, passes, true);
    }
}

TEST(LineCut, DoublesAsTheDatabaseCutsALine) {
    const PointsF line = {{0.1, 0.2}, {10.3, -4.7}, {3.3, 8.25}, {-1e-3, 7}};
    std::vector<double> flat, out, scratch;
    for (const TPointF& p : line) flat.insert(flat.end(), {p.X, p.Y});
    SmoothLine(flat, 2, 3, out, scratch);
    TDoubleArithmetic arith;
    PointsF ours;
    arith.Line(line, 3, true, true, ours);
    ASSERT_EQ(ours.size() * 2, out.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        EXPECT_EQ(ours[i].X, out[2 * i]) << i;
        EXPECT_EQ(ours[i].Y, out[2 * i + 1]) << i;
    }
}

TEST(Orient, DoublesAsIntegersExactly) {
    // Integer coordinates near 2^52 are exact doubles whose determinant
    // cancels far below the products: only the exact sum gets the sign.
    std::mt19937_64 random(3);
    const int64_t base = int64_t{1} << 52;
    for (int i = 0; i < 20000; ++i) {
        const auto pick = [&] { return base + int64_t(random() % 7) - 3; };
        const int64_t ax = pick(), ay = pick(), bx = pick(), by = pick(), cx = pick(), cy = pick();
        const __int128 det = (__int128(bx) - ax) * (__int128(cy) - ay) - (__int128(by) - ay) * (__int128(cx) - ax);
        const int expected = (det > 0) - (det < 0);
        ASSERT_EQ(Orient(TPointF{double(ax), double(ay)}, TPointF{double(bx), double(by)}, TPointF{double(cx), double(cy)}),
                  expected)
            << i;
    }
    // A point a last bit off the line through two others.
    const TPointF a{0.1, 0.1}, b{0.7, 0.7};
    EXPECT_EQ(Orient(a, b, TPointF{0.3, std::nextafter(0.3, 1.0)}), 1);
    EXPECT_EQ(Orient(a, b, TPointF{0.3, std::nextafter(0.3, 0.0)}), -1);
}

TEST(Orient, HowSegmentsMeet) {
    const TTable<Points, TMeet, bool, const char*> rows = {
        {{{0, 0}, {10, 10}, {0, 10}, {10, 0}}, TMeet::Cross, false, "an X"},
        {{{0, 0}, {10, 0}, {5, 0}, {5, 7}}, TMeet::Touch, false, "a T: an end on the other's inside"},
        {{{0, 0}, {10, 0}, {10, 0}, {10, 7}}, TMeet::Touch, true, "an L: a shared end"},
        {{{0, 0}, {10, 0}, {10, 0}, {20, 0}}, TMeet::Touch, true, "straight on from a shared end"},
        {{{0, 0}, {10, 0}, {10, 0}, {4, 0}}, TMeet::Overlap, false, "back along itself"},
        {{{0, 0}, {10, 0}, {3, 0}, {20, 0}}, TMeet::Overlap, false, "collinear overlap"},
        {{{0, 0}, {10, 0}, {11, 0}, {20, 0}}, TMeet::None, false, "collinear apart"},
        {{{0, 0}, {10, 0}, {0, 1}, {10, 2}}, TMeet::None, false, "apart"},
    };
    for (const auto& [s, kind, endOfBoth, guards] : rows) {
        const auto m = Meet(s[0], s[1], s[2], s[3]);
        EXPECT_EQ(m.Kind, kind) << guards;
        EXPECT_EQ(m.EndOfBoth, endOfBoth) << guards;
        EXPECT_EQ(Meet(s[2], s[3], s[0], s[1]).Kind, kind) << guards << ", the other way round";
    }
}

// Three squares in an L round a node at (10, 10), on the coverage's
// edge: the shared boundaries are smoothed once, so each pair of
// neighbours has the same points along theirs, and the nodes stay.
TEST(Coverage, ThreePolygonsAtANode) {
    const std::string wkt =
        "POLYGON((0 0,10 0,10 10,0 10,0 0))\n"
        "POLYGON((10 0,30 0,30 10,10 10,10 0))\n"
        "POLYGON((0 10,10 10,30 10,30 30,0 30,0 10))\n";
    const auto c = Coverage(wkt, 3);
    EXPECT_EQ(c.Stats().Reduced, 0);
    const Points a = Ring(c, 0), b = Ring(c, 1), top = Ring(c, 2);
    EXPECT_EQ(Shared(a, b), (Points{{10, 0}, {10, 10}}));
    EXPECT_EQ(Shared(a, top), (Points{{0, 10}, {10, 10}}));
    // The long boundary 10 10 - 30 10 has a corner to cut nowhere, and
    // the top polygon's corner at 30 10 is on the coverage's edge.
    EXPECT_EQ(Shared(b, top), (Points{{10, 10}, {30, 10}}));
    for (const Points* ring : {&a, &b, &top})
        EXPECT_NE(std::find(ring->begin(), ring->end(), TPoint{10, 10}), ring->end());
}

// A hole filled by another polygon: the ring they share is smoothed once
// as a closed ring, each getting its points from where its own ring
// starts and the way it runs, which are those it would get alone.
TEST(Coverage, AHoleFilledByAnother) {
    const std::string wkt =
        "POLYGON((0 0,100 0,100 100,0 100,0 0),(30 30,30 70,70 70,70 30,30 30))\n"
        "POLYGON((70 70,30 70,30 30,70 30,70 70))\n";
    for (const int32_t passes : {1, 3}) {
        const auto c = Coverage(wkt, passes);
        const Points hole = Ring(c, 1), island = Ring(c, 2);
        TGridArithmetic arith;
        Points alone;
        arith.Ring(Points{{70, 70}, {30, 70}, {30, 30}, {70, 30}}, passes, alone);
        EXPECT_EQ(island, alone) << passes;
        arith.Ring(Points{{30, 30}, {30, 70}, {70, 70}, {70, 30}}, passes, alone);
        EXPECT_EQ(hole, alone) << passes;
        EXPECT_EQ(Shared(hole, island).size(), size_t(4) << passes);
    }
}

// A lone polygon, and an island that touches nothing: each smoothed as the
// command smooths a ring without the coverage, to the byte.
TEST(Coverage, RingsThatShareNothingAsWithoutIt) {
    const std::string wkt =
        "POLYGON((100 150,500 150,500 450,100 450,100 150))\n"
        "POLYGON((600 150,750 150,600 300,600 150))\n";
    const auto c = Coverage(wkt, 3);
    const auto alone = [](const Points& corners) {
        std::vector<TPoint> curve;
        SmoothedText(corners, 3, nullptr, &curve);
        return curve;
    };
    EXPECT_EQ(Ring(c, 0), alone({{100, 150}, {500, 150}, {500, 450}, {100, 450}}));
    EXPECT_EQ(Ring(c, 1), alone({{600, 150}, {750, 150}, {600, 300}}));
}

TEST(Coverage, DoublesShareTheSamePoints) {
    const std::string wkt =
        "POLYGON((0 0,10 0,10 10,0 10,0 0))\n"
        "POLYGON((10 0,30 0,30 10,10 10,10 0))\n"
        "POLYGON((0 10,10 10,30 10,30 30,0 30,0 10))\n";
    const auto c = Coverage<TDoubleArithmetic>(wkt, 3);
    const PointsF a = Ring(c, 0), b = Ring(c, 1);
    EXPECT_EQ(Shared(a, b), (PointsF{{10, 0}, {10, 10}}));
}

// What is not a coverage is refused, naming the records (from 0) and what
// is wrong, whatever the threads.
TEST(Coverage, RefusesWhatIsNoCoverage) {
    const TTable<std::string, uint32_t, uint32_t, std::string, const char*> rows = {
        {"POLYGON((0 0,10 0,10 10,0 10,0 0))\nPOLYGON((5 5,15 5,15 15,5 15,5 5))\n", 0, 1, "cross near 5, 10",
         "two squares overlapping, their boundaries crossing"},
        {"POLYGON((0 0,10 0,10 10,0 10,0 0))\nPOLYGON((10 5,20 5,20 15,10 15,10 5))\n", 0, 1,
         "meet near 10, 5 at a corner of only one of them", "a corner on the other's edge, not shared"},
        {"POLYGON((0 0,10 0,10 10,0 10,0 0))\nPOLYGON((0 0,10 0,10 10,0 10,0 0))\n", 0, 1, "overlap near 0, 0",
         "the same polygon twice"},
        {"POLYGON((0 0,30 0,30 30,0 30,0 0))\nPOLYGON((10 10,20 10,20 20,10 20,10 10))\n", 0, 1,
         "overlap: one lies inside the other near 10, 10", "a polygon inside another, touching nothing"},
        {"POLYGON((0 0,10 0,10 10,0 10,0 0),(20 20,30 20,30 30,20 30,20 20))\n", 0, NoRecord,
         "has a hole outside its shell or inside another hole near 20, 20", "a hole outside its shell"},
        {"POLYGON((0 0,10 0,0 0))\n", 0, NoRecord, "a ring with fewer than three corners", "a ring with no area"},
        {"POLYGON((0 0,10 0,10 10,0 10,0 0))\nPOLYGON((0 0,10 0,10 -10,0 0))\nPOLYGON((0 0,10 0,10 -5,0 0))\n", 0, 2,
         "overlap along a boundary that three rings share near 0, 0", "one edge in three polygons"},
    };
    for (const auto& [wkt, first, second, what, guards] : rows)
        for (const int threads : {1, 8}) {
            try {
                TCoverage<TGridArithmetic> c;
                for (const TRecord& r : ReadRecords(*WktFormat(), wkt)) {
                    c.AddRecord();
                    c.AddPolygon();
                    for (size_t ring = 0; ring < r.Geometry.Paths(); ++ring) c.AddRing(r.Geometry.Path(ring));
                }
                c.Prepare(3, threads);
                ADD_FAILURE() << guards << ": taken";
            } catch (const TCoverageError& e) {
                EXPECT_EQ(e.what(), what) << guards;
                EXPECT_EQ(e.First, first) << guards;
                EXPECT_EQ(e.Second, second) << guards;
            }
        }
}

// A corridor round a corner whose inner side has a node: the outer side's
// long edges cut the corner deep, across the node's own boundaries. And
// an island near the corner of a wide one: the outer cut passes it by
// whole, crossing nothing, and would leave it outside its polygon. Both
// arcs go back to fewer passes, down to none here.
TEST(Coverage, ArcsThatWouldCrossGetFewerPasses) {
    const TTable<std::string, int64_t, const char*> rows = {
        {"POLYGON((-20 -20,120 -20,120 0,0 0,0 120,-20 120,-20 -20))\n"
         "POLYGON((0 0,120 0,120 10,10 10,10 120,0 120,0 0))\n"
         "POLYGON((10 10,120 10,120 120,10 10))\n"
         "POLYGON((10 10,120 120,10 120,10 10))\n",
         4, "a crossing near a node"},
        {"POLYGON((-20 -20,120 -20,120 0,0 0,0 120,-20 120,-20 -20))\n"
         "POLYGON((0 0,120 0,120 30,30 30,30 120,0 120,0 0),(4 4,8 4,8 8,4 8,4 4))\n"
         "POLYGON((4 4,8 4,8 8,4 8,4 4))\n"
         "POLYGON((30 30,120 30,120 120,30 120,30 30))\n",
         1, "an island swept across, nothing crossed"},
    };
    for (const auto& [wkt, reduced, guards] : rows) {
        const auto c = Coverage(wkt, 3);
        EXPECT_EQ(c.Stats().Reduced, reduced) << guards;
        // The outer polygon's corner at 0 0 is left as it came.
        const Points outer = Ring(c, 0);
        EXPECT_NE(std::find(outer.begin(), outer.end(), TPoint{0, 0}), outer.end()) << guards;
    }
}
