/*
 * Pins the numeric edge cases of coordinate rounding, checked 32-bit arithmetic and vector
 * indexing, mostly as pairs: the last input that works and the first that must raise. Failing
 * cases hand Throws both an exception type and a message, so the two are expected together. The
 * tests share no state and run in any order.
 */
#include <climits>
#include <cmath>
#include <limits>

#include "checked.h"
#include "expect_error.h"

using namespace lumask;

TEST(CoordinateRounding, TruncatesValuePlusHalfTowardZero) {
    struct Row {
        double value;
        int32_t expected;
        const char* guards;
    };
    // 0.49999999999999994 is the largest double below 1/2; adding 1/2 in double ties and rounds to
    // 1.0, while a 64-bit significand holds the sum exactly, just below 1.
    const Row rows[] = {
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
    for (const Row& r : rows) EXPECT_EQ(RoundCoord(r.value), r.expected) << r.value << ": " << r.guards;
}

TEST(CoordinateRounding, OutsideThe32BitRangeIsARangeError) {
    // Both finite limits are exclusive: 2147483647.5 + 0.5 is INT32_MAX + 1, and -2147483649.5 +
    // 0.5 is INT32_MIN - 1. NaN compares false with everything, so a check that only rejects
    // values beyond a limit would miss it.
    for (double v : {2147483647.5, 2147483648.0, -2147483649.5, 1e300, -1e300,
                     std::numeric_limits<double>::infinity(), std::nan("")})
        EXPECT_TRUE(Throws<RangeError>([&] { RoundCoord(v); }, "Range check error")) << v;
}

TEST(CheckedArithmetic, OverflowRaisesIntegerOverflow) {
    EXPECT_EQ(CheckedAdd(INT32_MAX - 1, 1), INT32_MAX);
    EXPECT_EQ(CheckedSub(INT32_MIN + 1, 1), INT32_MIN);
    EXPECT_EQ(CheckedMul(46340, 46340), 2147395600);
    EXPECT_TRUE(Throws<IntOverflowError>([] { CheckedAdd(INT32_MAX, 1); }, "Integer overflow"));
    EXPECT_TRUE(Throws<IntOverflowError>([] { CheckedSub(INT32_MIN, 1); }, "Integer overflow"));
    // 46341 squared is 2147488281, 4634 above INT32_MAX, so 46340 is the largest factor whose
    // square fits.
    EXPECT_TRUE(Throws<IntOverflowError>([] { CheckedMul(46341, 46341); }, "Integer overflow"));
}

TEST(CheckedIndexing, OutOfBoundsRaisesRangeCheckError) {
    std::vector<int> a(3);
    EXPECT_NO_THROW(At(a, 2));
    EXPECT_TRUE(Throws<RangeError>([&] { At(a, 3); }, "Range check error"));
    EXPECT_TRUE(Throws<RangeError>([&] { At(a, -1); }, "Range check error"));
}
