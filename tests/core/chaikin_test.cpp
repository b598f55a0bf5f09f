// SPDX-License-Identifier: MIT
// Corner cutting on doubles: known results (the database's, as it gives
// them for the same geometry), the order of the arithmetic to the last bit
// and the sign of zeros, z and m, many passes, and the counts.
#include "chaikin.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "table.h"

using namespace lumask;

namespace {

using Coords = std::vector<double>;

std::string Show(const Coords& c) {
    std::string s;
    for (double v : c) s += std::to_string(v) + (std::signbit(v) ? "(-) " : " ");
    return s;
}

// Bit for bit, so that -0 and 0 differ.
void ExpectBits(const Coords& got, const Coords& expected, const char* guards) {
    ASSERT_EQ(got.size(), expected.size()) << guards << ": " << Show(got);
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(std::bit_cast<uint64_t>(got[i]), std::bit_cast<uint64_t>(expected[i]))
            << guards << ": coordinate " << i << " is " << got[i] << ", not " << expected[i];
}

Coords Ring(const Coords& in, int dims, int32_t passes) {
    Coords out, scratch;
    SmoothRing(in, dims, passes, out, scratch);
    return out;
}

Coords Line(const Coords& in, int dims, int32_t passes) {
    Coords out, scratch;
    SmoothLine(in, dims, passes, out, scratch);
    return out;
}

}  // namespace

// Each expected result is what the database gives for the same geometry.
TEST(ChaikinDoubles, KnownResults) {
    const TTable<const char*, bool, int, Coords, int32_t, Coords> rows = {
        {"a square: the ring starts at its first edge's quarter point and closes there", true, 2,
         {0, 0, 8, 0, 8, 8, 0, 8, 0, 0}, 1, {2, 0, 6, 0, 8, 2, 8, 6, 6, 8, 2, 8, 0, 6, 0, 2, 2, 0}},
        {"a triangle at two passes", true, 2, {0, 0, 8, 0, 8, 8, 0, 0}, 2,
         {3, 0, 5, 0, 6.5, 0.5, 7.5, 1.5, 8, 3, 8, 5, 7.5, 6, 6.5, 6, 5, 5, 3, 3, 2, 1.5, 2, 0.5, 3, 0}},
        {"a line keeps its ends; its first and last edges give one point each", false, 2,
         {0, 0, 8, 0, 8, 8, 0, 8}, 1, {0, 0, 6, 0, 8, 2, 8, 6, 6, 8, 0, 8}},
        {"a line at two passes", false, 2, {0, 0, 8, 0, 8, 8}, 2,
         {0, 0, 4.5, 0, 6.5, 0.5, 7.5, 1.5, 8, 3.5, 8, 8}},
        {"a line of one edge stays as it is", false, 2, {0, 0, 8, 0}, 3, {0, 0, 8, 0}},
        {"z smoothed with x and y; the last edge takes the closing point's own z", true, 3,
         {0, 0, 0, 8, 0, 0, 8, 8, 0, 0, 0, 8}, 1,
         {2, 0, 0, 6, 0, 0, 8, 2, 0, 8, 6, 0, 6, 6, 2, 2, 2, 6, 2, 0, 0}},
        {"z and m of a line, its ends kept", false, 4, {0, 0, 0, 4, 8, 0, 8, 0, 8, 8, 16, 8}, 1,
         {0, 0, 0, 4, 6, 0, 6, 1, 8, 2, 10, 2, 8, 8, 16, 8}},
        {"passes below 1 give the input", true, 2, {0, 0, 8, 0, 8, 8, 0, 0}, 0, {0, 0, 8, 0, 8, 8, 0, 0}},
    };
    for (const auto& [guards, ring, dims, in, passes, expected] : rows)
        ExpectBits(ring ? Ring(in, dims, passes) : Line(in, dims, passes), expected, guards);
}

// d = b - a, q = a + d/4, r = b - d/4, and nothing equal in value only:
// lines where the other forms differ in the last bit or in the sign of a
// zero, with the database's results.
TEST(ChaikinDoubles, ArithmeticToTheLastBit) {
    const TTable<const char*, Coords, Coords> rows = {
        {"0.25 a + 0.75 b gives -34.38731670842447 for the second y",
         {6045301.22336367, -137.549266678418, 9.031993859512396e+90, -5.175995790832684e-08,
          4.573416381536608e-41, -3.1602399658658525e+117, 108.65749211873407, -7955456.837799035},
         {6045301.22336367, -137.549266678418, 6.773995394634297e+90, -34.387316708424464,
          6.773995394634297e+90, -7.900599914664631e+116, 2.257998464878099e+90, -2.3701799743993894e+117,
          27.164373029683517, -2.3701799743993894e+117, 108.65749211873407, -7955456.837799035}},
        {"signed zeros: q of two -0 is +0 (-0 + +0), r of two -0 is -0 (-0 - +0)",
         {-0.0, -0.0, -0.0, -0.0, 0.0, 0.0, 0.0, 0.0, -0.0, 0.0, 0.0, -0.0, -0.0, -0.0, 0.0, 0.0},
         {-0.0, -0.0, -0.0, -0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0,
          0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, -0.0, 0.0, 0.0, 0.0, 0.0}},
    };
    for (const auto& [guards, in, expected] : rows)
        ExpectBits(Line(in, 2, 1), expected, guards);
}

// Many passes are passes of one: the database's limit of five is lifted by
// applying it again, which this must equal.
TEST(ChaikinDoubles, PassesArePassesOfOne) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> coordinate(-180, 180);
    for (int dims = MinDims; dims <= MaxDims; ++dims) {
        Coords ring;
        for (int i = 0; i < 5 * dims; ++i) ring.push_back(coordinate(random));
        for (int k = 0; k < dims; ++k) ring.push_back(ring[size_t(k)]);
        for (bool closed : {true, false}) {
            Coords once = ring;
            for (int32_t p = 1; p <= 7; ++p) {
                once = closed ? Ring(once, dims, 1) : Line(once, dims, 1);
                const Coords all = closed ? Ring(ring, dims, p) : Line(ring, dims, p);
                ExpectBits(all, once, closed ? "ring" : "line");
                const int64_t n = int64_t(ring.size()) / dims;
                const auto after = [&](int32_t passes) {
                    return closed ? RingPointsAfter(n, passes, INT64_MAX) : LinePointsAfter(n, passes, INT64_MAX);
                };
                EXPECT_EQ(after(p), int64_t(all.size()) / dims);
                // No pass after the last, which would take twice the time
                // and memory: the buffer between holds at most the one before.
                Coords out, scratch;
                (closed ? SmoothRing : SmoothLine)(ring, dims, p, out, scratch);
                EXPECT_LE(int64_t(scratch.size()) / dims, p == 1 ? 0 : after(p - 1)) << p;
            }
        }
    }
}

TEST(ChaikinDoubles, PointsAfterStopsAtTheLimit) {
    const TTable<bool, int64_t, int32_t, int64_t, int64_t, const char*> rows = {
        {true, 7, 3, 49, 49, "a hexagon's ring at three passes, just at the limit"},
        {true, 7, 3, 48, -1, "one point over"},
        {false, 4, 3, 18, 18, "a line of four points: (4 - 2) * 8 + 2"},
        {false, 4, 3, 17, -1, "one over"},
        {true, INT64_MAX / 2, 2, INT64_MAX, -1, "no overflow on the way"},
    };
    for (const auto& [ring, n, passes, limit, expected, guards] : rows)
        EXPECT_EQ(ring ? RingPointsAfter(n, passes, limit) : LinePointsAfter(n, passes, limit), expected)
            << guards;
}
