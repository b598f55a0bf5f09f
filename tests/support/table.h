// SPDX-License-Identifier: MIT
// A table of cases: one row a case, its fields in order and, where the row
// says what fault it is there to catch, that note last, for the failure to
// name. A loop takes the rows apart by name:
//
//     const TTable<double, int32_t, const char*> rows = {
//         {2.5, 3, "ties go up for positives"},
//     };
//     for (const auto& [value, expected, guards] : rows)
//         EXPECT_EQ(RoundCoord(value), expected) << guards;
#pragma once

#include <tuple>
#include <vector>

template <class... Fields>
using TTable = std::vector<std::tuple<Fields...>>;
