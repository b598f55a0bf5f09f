// SPDX-License-Identifier: MIT
// The result list: the line format, lines replaced in runs, and the points
// file's path.
#include "resultlist.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "table.h"

using namespace lumask;

TEST(PointLineFormatting, AgreesWithPrintf) {
    std::mt19937_64 rng(5);
    std::vector<int32_t> values = {0, 1, -1, 9, 10, 99, 100, 999, 1000, -999, -1000, INT32_MAX, INT32_MIN, 123456};
    for (int i = 0; i < 3000; ++i) values.push_back(int32_t(rng() % 1200) - 100);
    for (int i = 0; i < 500; ++i) values.push_back(int32_t(rng()));
    TResultList list;
    std::string want;
    for (size_t i = 0; i + 1 < values.size(); ++i) {
        list.AppendPoint(values[i], values[i + 1]);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%d, %d\r\n", values[i], values[i + 1]);
        want += buf;
    }
    EXPECT_EQ(list.Text(), want);
    ASSERT_EQ(list.Count(), int32_t(values.size() - 1));
    EXPECT_EQ(list.Line(0), "0, 1");
    EXPECT_EQ(list.Line(list.Count() - 1),
              std::to_string(values[values.size() - 2]) + ", " + std::to_string(values.back()));
}

// Lines assigned whole and then replaced in runs, as a refresh that
// recomputes only what changed splices them, against the same lines
// appended one by one: the text, every line, and the lines after a run
// whose length changed.
TEST(PointLineFormatting, ReplacedRunsGiveTheTextOfAppendedLines) {
    std::mt19937_64 rng(11);
    const auto any = [&] {
        switch (rng() % 4) {
            case 0: return int32_t(rng() % 1200) - 100;  // one to three digits, a sign
            case 1: return int32_t(rng());               // any width
            default: return int32_t(100 + rng() % 900);  // the window's three digits
        }
    };
    // Lines of 9 and 11 bytes replaced by two of 10: as many bytes, but
    // the second line starts one byte later.
    TResultList uneven;
    const TPoint before[] = {{10, 100}, {100, 1000}, {5, 5}}, after[] = {{200, 300}, {400, 500}};
    uneven.AssignPoints(before, 3);
    uneven.ReplacePoints(0, after, 2);
    EXPECT_EQ(uneven.Text(), "200, 300\r\n400, 500\r\n5, 5\r\n");
    EXPECT_EQ(uneven.Line(1), "400, 500");
    EXPECT_EQ(uneven.Line(2), "5, 5");

    // A run of ten-byte lines replaced by a point at an edge of the three
    // digits, which the lines of the same length are written for: a
    // coordinate of two or four digits, or with a sign, has a line of its own
    // length.
    const TTable<TPoint, const char*> edges = {
        {{99, 100}, "99, 100"}, {{100, 99}, "100, 99"},     {{999, 999}, "999, 999"},
        {{1000, 500}, "1000, 500"}, {{500, 1000}, "500, 1000"}, {{-100, 500}, "-100, 500"},
    };
    for (const auto& [point, line] : edges) {
        TResultList list;
        const TPoint threeDigits[] = {{100, 200}, {300, 400}, {500, 600}};
        list.AssignPoints(threeDigits, 3);
        list.ReplacePoints(1, &point, 1);
        EXPECT_EQ(list.Text(), "100, 200\r\n" + std::string(line) + "\r\n500, 600\r\n") << line;
        EXPECT_EQ(list.Line(1), line);
    }

    std::vector<TPoint> points(300);
    for (TPoint& p : points) p = {any(), any()};
    TResultList list;
    list.AssignPoints(points.data(), int32_t(points.size()));
    for (int round = 0; round < 2000; ++round) {
        const int32_t first = int32_t(rng() % points.size());
        const int32_t count = int32_t(rng() % (points.size() - size_t(first) + 1));
        std::vector<TPoint> run(static_cast<size_t>(count));
        for (TPoint& p : run) p = rng() % 3 ? TPoint{int32_t(100 + rng() % 900), int32_t(100 + rng() % 900)} : TPoint{any(), any()};
        std::copy(run.begin(), run.end(), points.begin() + first);
        list.ReplacePoints(first, run.data(), count);
        TResultList want;
        for (const TPoint& p : points) want.AppendPoint(p.X, p.Y);
        ASSERT_EQ(list.Text(), want.Text()) << "round " << round << ": lines " << first << " .. " << first + count;
        ASSERT_EQ(list.Count(), want.Count());
        for (int32_t i = 0; i < list.Count(); ++i)
            ASSERT_EQ(list.Line(i), want.Line(i)) << "line " << i << ", round " << round;
    }
}

TEST(PointsFilePath, JoinsTheDirectoryAndTheFileName) {
    const TTable<const char*, const char*, const char*> rows = {
        {"/tmp/d", "/tmp/d/zzzLumask.txt", "a separator added"},
        {"/tmp/d/", "/tmp/d/zzzLumask.txt", "no second separator"},
        {"/", "/zzzLumask.txt", "the root directory"},
        {"", "zzzLumask.txt", "no directory: the working one, not the root"},
    };
    for (const auto& [dir, path, guards] : rows) {
        EXPECT_EQ(PointsFilePath(dir), path) << guards;
    }
}
