// SPDX-License-Identifier: MIT
// The checked arithmetic and indexing, and the coordinate rounding: its
// rule on known values, and its form in doubles against the sum in x87
// extended precision on millions of values.
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "checked.h"
#include "doubles.h"
#include "expect_error.h"
#include "table.h"

using namespace lumask;

TEST(CoordinateRounding, TruncatesValuePlusHalfTowardZero) {
    const TTable<double, int32_t, const char*> rows = {
        {2.5, 3, "ties go up for positives"},
        {-2.5, -2, "not round-half-away: -2.5 + 0.5 truncates to -2"},
        {-0.6, 0, "truncation toward zero, not floor"},
        {-10.7, -10, "truncation toward zero, not floor"},
        {137.49999999999997, 137, "just below a half stays below"},
        {0.49999999999999994, 0, "sum formed in extended: double would give 1.0"},
        {2147483647.0, INT32_MAX, "largest value"},
        {2147483647.499999, INT32_MAX, "just inside the top"},
        {-2147483648.0, -2147483647, "the smallest integer plus a half truncates up"},
        {-2147483648.9, INT32_MIN, "sum -2147483648.4 truncates to INT32_MIN"},
    };
    for (const auto& [value, expected, guards] : rows) EXPECT_EQ(RoundCoord(value), expected) << value << ": " << guards;
}

TEST(CoordinateRounding, OutsideThe32BitRangeIsARangeError) {
    for (double v : {2147483647.5, 2147483648.0, -2147483649.5, 1e300, -1e300,
                     std::numeric_limits<double>::infinity(), std::nan("")})
        EXPECT_TRUE(Throws<RangeError>([&] { RoundCoord(v); }, "Range check error")) << v;
}

namespace {

// The rounding in its plain form: the sum formed in x87
// extended precision, truncated toward zero.
int32_t ReferenceRound(double v) {
    const long double s = static_cast<long double>(v) + 0.5L;
    if (!(s > -2147483649.0L && s < 2147483648.0L)) throw RangeError();
    return static_cast<int32_t>(s);
}

// A rounding outcome: the integer, or INT64_MIN for a range error.
int64_t Outcome(int32_t (*round)(double), double v) {
    try {
        return round(v);
    } catch (const RangeError&) {
        return INT64_MIN;
    }
}

int32_t RoundInDoubles(double v) { return RoundCoord(v); }

// Checks RoundCoord against the reference on v and its neighbours within
// `steps` units in the last place; returns the number of mismatches
// reported (at most a few are printed).
int CompareAround(double v, int steps, int& reported) {
    int bad = 0;
    double lo = v, hi = v;
    for (int i = 0; i < steps; ++i) {
        lo = std::nextafter(lo, -INFINITY);
        hi = std::nextafter(hi, INFINITY);
    }
    for (double x = lo;; x = std::nextafter(x, INFINITY)) {
        const int64_t want = Outcome(ReferenceRound, x);
        const int64_t got = Outcome(RoundInDoubles, x);
        if (want != got) {
            ++bad;
            if (reported++ < 5) ADD_FAILURE() << "RoundCoord(" << Hex(x) << ") = " << got << ", reference " << want;
        }
        if (x == hi) break;
    }
    return bad;
}

}  // namespace

TEST(CoordinateRounding, AgreesWithTheExtendedSumAroundEveryHalfAndEdge) {
    int reported = 0;
    int bad = 0;
    // Halves and integers from -3000 to 3000, and around powers of two,
    // each with its neighbours: where truncation after adding 1/2 turns.
    for (int k = -6000; k <= 6000; ++k) bad += CompareAround(k * 0.5, 4, reported);
    for (int e = -60; e <= 40; ++e) {
        bad += CompareAround(std::ldexp(1.0, e), 4, reported);
        bad += CompareAround(-std::ldexp(1.0, e), 4, reported);
        bad += CompareAround(std::ldexp(1.0, e) + 0.5, 4, reported);
        bad += CompareAround(-std::ldexp(1.0, e) - 0.5, 4, reported);
    }
    // The range ends: -2^31 - 1 < v + 1/2 < 2^31.
    for (double v : {2147483647.5, 2147483647.0, 2147483648.0, -2147483648.0, -2147483648.5, -2147483649.0,
                     -2147483649.5, -2147483650.0, 0.5, -0.5, 0.0, 1.5, -1.5})
        bad += CompareAround(v, 64, reported);
    // Just below one half, where a double sum would round up to 1.
    bad += CompareAround(0.49999999999999994, 16, reported);
    bad += CompareAround(-0.49999999999999994, 16, reported);
    EXPECT_EQ(bad, 0);
}

TEST(CoordinateRounding, AgreesWithTheExtendedSumOnSpecialValues) {
    const double specials[] = {0.0,
                               -0.0,
                               std::numeric_limits<double>::denorm_min(),
                               -std::numeric_limits<double>::denorm_min(),
                               DBL_MIN,
                               -DBL_MIN,
                               DBL_MAX,
                               -DBL_MAX,
                               INFINITY,
                               -INFINITY,
                               std::nan(""),
                               -std::nan(""),
                               0x1p-12,
                               -0x1p-12,
                               0x1p63,
                               -0x1p63,
                               0x1p52 + 1,
                               -0x1p52 - 1};
    for (double v : specials) EXPECT_EQ(Outcome(RoundInDoubles, v), Outcome(ReferenceRound, v)) << Hex(v);
}

TEST(CoordinateRounding, AgreesWithTheExtendedSumOnMillionsOfRandomValues) {
    std::mt19937_64 rng(20240601);
    int reported = 0;
    int64_t bad = 0;
    for (int i = 0; i < 6'000'000; ++i) {
        double v;
        switch (i % 4) {
            case 0: {  // any bit pattern: every exponent, NaNs and infinities
                const uint64_t bits = rng();
                std::memcpy(&v, &bits, sizeof v);
                break;
            }
            case 1:  // uniform over the 32-bit range and a little beyond
                v = (std::ldexp(double(rng() >> 11), -53) * 2 - 1) * 2.2e9;
                break;
            case 2:  // pixel coordinates with fractions of every depth
                v = double(int64_t(rng() % 4000) - 2000) + std::ldexp(double(rng() >> 11), -53 - int(rng() % 20));
                break;
            default:  // a half plus or minus a few units in the last place
                v = std::nextafter(double(int64_t(rng() % 8000) - 4000) + 0.5, (rng() & 1) ? INFINITY : -INFINITY);
                break;
        }
        const int64_t want = Outcome(ReferenceRound, v);
        const int64_t got = Outcome(RoundInDoubles, v);
        if (want != got) {
            ++bad;
            if (reported++ < 5) ADD_FAILURE() << "RoundCoord(" << Hex(v) << ") = " << got << ", reference " << want;
        }
    }
    EXPECT_EQ(bad, 0);
}

TEST(CheckedArithmetic, OverflowRaisesIntegerOverflow) {
    EXPECT_EQ(CheckedAdd(INT32_MAX - 1, 1), INT32_MAX);
    EXPECT_EQ(CheckedSub(INT32_MIN + 1, 1), INT32_MIN);
    EXPECT_TRUE(Throws<IntOverflowError>([] { CheckedAdd(INT32_MAX, 1); }, "Integer overflow"));
    EXPECT_TRUE(Throws<IntOverflowError>([] { CheckedSub(INT32_MIN, 1); }, "Integer overflow"));
}

TEST(CheckedIndexing, OutOfBoundsRaisesRangeCheckError) {
    std::vector<int> a(3);
    EXPECT_NO_THROW(At(a, 2));
    EXPECT_TRUE(Throws<RangeError>([&] { At(a, 3); }, "Range check error"));
    EXPECT_TRUE(Throws<RangeError>([&] { At(a, -1); }, "Range check error"));
}
