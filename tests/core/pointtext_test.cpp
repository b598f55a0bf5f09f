// SPDX-License-Identifier: MIT
// The one formatter of coordinates: its digits against the library's for
// every width, sign and boundary, and what it may write past them.
#include "pointtext.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace lumask;

namespace {

// FormatInt's text, and whether it kept to its 12 bytes.
std::string Formatted(int32_t v, bool& inBounds) {
    char buffer[32];
    std::memset(buffer, '#', sizeof buffer);
    char* const end = FormatInt(buffer + 8, v);
    inBounds = buffer[7] == '#' && buffer[20] == '#';
    return std::string(buffer + 8, end);
}

std::string Expected(int32_t v) {
    char buffer[16];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
}

}  // namespace

TEST(NumberFormatting, EveryWidthAndSignAsTheLibraryGivesIt) {
    std::vector<int32_t> values = {INT32_MIN, INT32_MIN + 1, INT32_MAX, INT32_MAX - 1};
    // Each width's first and last value, and those beside them, either sign.
    for (int64_t power = 1; power <= 1000000000; power *= 10)
        for (const int64_t v : {power - 1, power, power + 1, 2 * power - 1, 9 * power, 10 * power - 1})
            if (v <= INT32_MAX) {
                values.push_back(int32_t(v));
                values.push_back(int32_t(-v));
            }
    // Every value of up to seven digits, and a million more of any size.
    for (int32_t v = -2000000; v <= 2000000; ++v) values.push_back(v);
    std::mt19937 rng(17);
    for (int i = 0; i < 1000000; ++i) values.push_back(int32_t(rng()));
    int failures = 0;
    for (const int32_t v : values) {
        bool inBounds = false;
        const std::string got = Formatted(v, inBounds);
        if (got == Expected(v) && inBounds) continue;
        ADD_FAILURE() << v << ": \"" << got << "\"" << (inBounds ? "" : ", written past its 12 bytes");
        if (++failures == 10) break;
    }
}

TEST(NumberFormatting, PointLinesAsPrintfGivesThem) {
    const int32_t values[] = {0, 7, -7, 99, 100, 999, 1000, -1000, 12345, -99999999, 100000000, INT32_MIN, INT32_MAX};
    for (const int32_t x : values)
        for (const int32_t y : values) {
            char buffer[LongestPointLine + 6];
            const std::string got(buffer, FormatPointLine(buffer, x, y));
            EXPECT_EQ(got, Expected(x) + ", " + Expected(y) + "\r\n") << x << ", " << y;
        }
}

// The run's words from either path, and the text of a run against
// FormatInt's, for coordinates of every width, a run's length of any
// remainder, and the forms of both writers.
TEST(NumberFormatting, RunsOfPointsAsOneAtATime) {
    std::mt19937 rng(23);
    std::vector<TPoint> points;
    // Whole runs of the window's three-digit points first, then any.
    for (int i = 0; i < 200; ++i) points.push_back({int32_t(100 + rng() % 900), int32_t(100 + rng() % 900)});
    for (int i = 0; i < 200000; ++i) {
        const auto any = [&] {
            switch (rng() % 4) {
                case 0: return int32_t(rng() % 2000) - 1000;
                case 1: return int32_t(rng() % 200000000) - 100000000;
                case 2: return int32_t(rng());
                default: return int32_t(rng() % 60000);
            }
        };
        points.push_back({any(), any()});
    }
    points.push_back({INT32_MIN, INT32_MAX});
    points.push_back({0, -100000000});
    points.push_back({99999999, -99999999});

    std::vector<uint64_t> plain(2 * points.size()), vectorised(2 * points.size());
    DigitWordsPlain(points.data(), points.size(), plain.data());
    if (DigitWordsVectorised(points.data(), points.size(), vectorised.data())) {
        for (size_t i = 0; i < plain.size(); ++i) {
            const TPoint p = points[i / 2];
            const int32_t v = i % 2 ? p.Y : p.X;
            if (v > -100000000 && v < 100000000) {
                ASSERT_EQ(vectorised[i], plain[i]) << v;
            }
        }
    }
    const TPointForm wkt = {{' ', 0}, 1, {',', 0}, 1};
    for (const size_t n : {size_t{0}, size_t{1}, size_t{3}, size_t{64}, size_t{65}, size_t{300}, points.size()}) {
        std::string expected, expectedWkt;
        for (size_t i = 0; i < n; ++i) {
            char buffer[32];
            char* p = FormatInt(buffer, points[i].X);
            expectedWkt.append(buffer, p);
            expectedWkt += ' ';
            expected.append(buffer, p);
            expected += ", ";
            p = FormatInt(buffer, points[i].Y);
            expectedWkt.append(buffer, p);
            expectedWkt += ',';
            expected.append(buffer, p);
            expected += "\r\n";
        }
        std::vector<char> out(n * LongestPointLine + 6);
        EXPECT_EQ(std::string(out.data(), FormatPointRun(points.data(), n, out.data(), PointLineForm)), expected) << n;
        EXPECT_EQ(std::string(out.data(), FormatPointRun(points.data(), n, out.data(), wkt)), expectedWkt) << n;
    }
}
