// SPDX-License-Identifier: MIT
// Real coordinates as text: every notation read, correctly rounded, the
// words that are not finite and the magnitudes out of range told apart, and
// the shortest text that reads back to the same double.
#include "numbers.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "table.h"

using namespace lumask;

// Takes doubles to text and back and checks that nothing is lost on the way. ReadDouble is given
// text and a double to fill, and answers with a TDoubleRead; DoubleReadText joins a refusal and
// the text to make a message; AppendDouble adds a value's text to a string. Tables fix the chosen
// cases, then random bit patterns go through AppendDouble and back through ReadDouble. Results are
// compared bit by bit, because == takes -0.0 and 0.0 for equal.
TEST(DoubleText, ReadsEveryNotation) {
    const double inf = std::numeric_limits<double>::infinity();
    // The text must be a number to its last byte: "1 " and "1,5" begin with one and are still
    // refused. The two ends of the range differ: 1e-400 is Ok and gives zero, 1e400 is OutOfRange.
    // 3e-324 is above half the smallest subnormal, about 2.47e-324, so it rounds up, not to zero.
    const TTable<const char*, TDoubleRead, double, const char*> rows = {
        {"13.40", TDoubleRead::Ok, 13.4, "decimals"},
        {"-0.5", TDoubleRead::Ok, -0.5, "a sign"},
        {"+7", TDoubleRead::Ok, 7, "a plus sign, which the library's reader refuses"},
        {"12.", TDoubleRead::Ok, 12, "a point with nothing after it"},
        {".5", TDoubleRead::Ok, 0.5, "nothing before the point"},
        {"-.5E+1", TDoubleRead::Ok, -5, "an exponent with a sign, in capitals"},
        {"1e-05", TDoubleRead::Ok, 1e-5, "an exponent with a leading zero"},
        {"0012", TDoubleRead::Ok, 12, "leading zeros"},
        {"-0", TDoubleRead::Ok, -0.0, "minus zero keeps its sign"},
        {"0.1000000000000000055511151231257827", TDoubleRead::Ok, 0.1, "more digits than a double holds"},
        {"2.2250738585072011e-308", TDoubleRead::Ok, 2.2250738585072009e-308, "rounding at the subnormals' edge"},
        {"1e-400", TDoubleRead::Ok, 0, "below the smallest subnormal: zero, as the C library reads it"},
        {"-1e-400", TDoubleRead::Ok, -0.0, "and its sign"},
        {"3e-324", TDoubleRead::Ok, 4.9406564584124654e-324, "rounds up to the smallest subnormal"},
        {"1.7976931348623157e308", TDoubleRead::Ok, 1.7976931348623157e308, "the largest double"},
        {"1.7976931348623159e308", TDoubleRead::OutOfRange, inf, "rounds beyond the largest"},
        {"-1e400", TDoubleRead::OutOfRange, inf, "far beyond, negative"},
        {"NaN", TDoubleRead::NotFinite, inf, "NaN"},
        {"-nan", TDoubleRead::NotFinite, inf, "a signed NaN"},
        {"inf", TDoubleRead::NotFinite, inf, "an infinity"},
        {"+Infinity", TDoubleRead::NotFinite, inf, "the long word, with a plus"},
        {"", TDoubleRead::NotANumber, inf, "nothing"},
        {".", TDoubleRead::NotANumber, inf, "a lone point"},
        {"+", TDoubleRead::NotANumber, inf, "a lone sign"},
        {"+-1", TDoubleRead::NotANumber, inf, "two signs, the second one the library's"},
        {"1e", TDoubleRead::NotANumber, inf, "an exponent without digits"},
        {"1.5e+", TDoubleRead::NotANumber, inf, "a signed exponent without digits"},
        {"0x10", TDoubleRead::NotANumber, inf, "hex"},
        {"1,5", TDoubleRead::NotANumber, inf, "a decimal comma"},
        {" 1", TDoubleRead::NotANumber, inf, "a blank before"},
        {"1 ", TDoubleRead::NotANumber, inf, "a blank after"},
        {"e5", TDoubleRead::NotANumber, inf, "an exponent alone"},
    };
    for (const auto& [text, what, expected, guards] : rows) {
        // Starts as infinity, which no accepted row expects, so a refusal that stored anything,
        // even zero, is noticed.
        double value = inf;
        EXPECT_EQ(ReadDouble(text, value), what) << guards << ": \"" << text << "\"";
        if (what == TDoubleRead::Ok)
            EXPECT_EQ(std::bit_cast<uint64_t>(value), std::bit_cast<uint64_t>(expected)) << guards;
        else
            EXPECT_EQ(value, inf) << guards << ": the value is left alone";
    }
}

TEST(DoubleText, Messages) {
    EXPECT_EQ(DoubleReadText(TDoubleRead::NotANumber, "1,5"), "coordinate not a number: \"1,5\"");
    EXPECT_EQ(DoubleReadText(TDoubleRead::NotFinite, "NaN"), "coordinate not a finite number: \"NaN\"");
    EXPECT_EQ(DoubleReadText(TDoubleRead::OutOfRange, "1e400"), "coordinate outside the double range: \"1e400\"");
}

TEST(DoubleText, WritesTheShortestThatReadsBack) {
    // 52.526250000000005 needs its 17 digits, since 52.52625 reads as a neighbouring double. The
    // smallest subnormal needs one: text between half and one and a half times its value reads
    // back to it, so "5e-324" is enough.
    const TTable<double, const char*> rows = {
        {13.40375, "13.40375"}, {52.526250000000005, "52.526250000000005"}, {-0.0, "-0"}, {0.1, "0.1"},
        {1e22, "1e+22"},        {1e-5, "1e-05"},   {123456, "123456"},  {4.9406564584124654e-324, "5e-324"},
        {-2.2250738585072014e-308, "-2.2250738585072014e-308"},
    };
    for (const auto& [value, expected] : rows) {
        std::string text;
        AppendDouble(text, value);
        EXPECT_EQ(text, expected);
        // The last row is the long case: a sign, 17 digits, a point and "e-308" make 24
        // characters.
        EXPECT_LE(text.size(), MaxDoubleText);
    }
    // Any bits but NaN's and the infinities read back to themselves.
    std::mt19937_64 random(11);
    for (int i = 0; i < 100000; ++i) {
        // Random bits spread evenly over the exponents, so tiny and huge magnitudes come up as
        // often as those near one. The fixed seed brings a failing value back on the next run.
        const double value = std::bit_cast<double>(random());
        if (!std::isfinite(value)) continue;
        std::string text;
        AppendDouble(text, value);
        double back = 0;
        // ASSERT stops at the first bad value, where EXPECT could report up to 100,000.
        ASSERT_EQ(ReadDouble(text, back), TDoubleRead::Ok) << text;
        ASSERT_EQ(std::bit_cast<uint64_t>(back), std::bit_cast<uint64_t>(value)) << text;
    }
}
