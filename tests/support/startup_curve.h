// SPDX-License-Identifier: MIT
// The curve of the start-up polygon, the drawing area's rectangle
// (100, 150)-(500, 450), at 3 passes: its points file, 32 lines of 320 bytes,
// and the same points read back from it.
#pragma once

#include <cstdio>
#include <string_view>
#include <vector>

#include "types.h"

namespace lumask {

inline constexpr char StartupFile[] =
    "275, 150\r\n325, 150\r\n369, 155\r\n406, 164\r\n437, 178\r\n463, 197\r\n481, 220\r\n494, 248\r\n"
    "500, 281\r\n500, 319\r\n494, 352\r\n481, 380\r\n463, 403\r\n437, 422\r\n406, 436\r\n369, 445\r\n"
    "325, 450\r\n275, 450\r\n231, 445\r\n194, 436\r\n163, 422\r\n137, 403\r\n119, 380\r\n106, 352\r\n"
    "100, 319\r\n100, 281\r\n106, 248\r\n119, 220\r\n137, 197\r\n163, 178\r\n194, 164\r\n231, 155\r\n";

inline std::vector<TPoint> StartupCurve() {
    std::vector<TPoint> points;
    const char* p = StartupFile;
    int x, y, used;
    while (std::sscanf(p, "%d, %d\r\n%n", &x, &y, &used) == 2) {
        points.push_back({x, y});
        p += used;
    }
    return points;
}

}  // namespace lumask
