// SPDX-License-Identifier: MIT
#include "orient.h"

#include <array>

namespace lumask::orient_detail {

int OrientExact(TPointF a, TPointF b, TPointF c) {
    // (b - a) x (c - a) with each difference an exact pair of doubles, each
    // product of parts an exact pair: sixteen terms whose sum is the
    // determinant, summed without loss (Shewchuk's growing expansion,
    // smallest component first) so that the sign is that of the last
    // component left.
    double bx, bxr, by, byr, cx, cxr, cy, cyr;
    TwoDiff(b.X, a.X, bx, bxr);
    TwoDiff(b.Y, a.Y, by, byr);
    TwoDiff(c.X, a.X, cx, cxr);
    TwoDiff(c.Y, a.Y, cy, cyr);
    const std::array<std::array<double, 3>, 8> products = {{
        {bx, cy, 1}, {bx, cyr, 1}, {bxr, cy, 1}, {bxr, cyr, 1},
        {by, cx, -1}, {by, cxr, -1}, {byr, cx, -1}, {byr, cxr, -1},
    }};
    std::array<double, 17> e{};
    int n = 0;
    const auto grow = [&](double term) {
        double q = term;
        int m = 0;
        for (int i = 0; i < n; ++i) {
            double sum, rest;
            TwoSum(q, e[i], sum, rest);
            q = sum;
            if (rest != 0.0) e[m++] = rest;
        }
        if (q != 0.0) e[m++] = q;
        n = m;
    };
    for (const auto& [u, v, sign] : products) {
        double x, y;
        TwoProduct(u, v, x, y);
        grow(sign * y);
        grow(sign * x);
    }
    return n == 0 ? 0 : (e[n - 1] > 0) - (e[n - 1] < 0);
}

}  // namespace lumask::orient_detail
