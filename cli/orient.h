// SPDX-License-Identifier: MIT
// Exact geometric tests on the two point types: on which side of the line
// through a and b the point c lies, and what follows from that. A coverage
// check that rounds may call two boundaries apart that touch, or crossing
// that only meet, and then give an answer that depends on the order of its
// operations; these give the same answer as exact arithmetic, always.
//
// Plain C++; no toolkit.
#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "types.h"

namespace lumask {

inline int Sign(__int128 v) { return (v > 0) - (v < 0); }

// 1 where c lies to the left of a -> b (counterclockwise with y upwards),
// -1 to the right, 0 on the line. Integer coordinates: the products of
// differences of 32-bit values need 65 bits, so they are taken in 128.
inline int Orient(TPoint a, TPoint b, TPoint c) {
    const __int128 abx = int64_t{b.X} - a.X, aby = int64_t{b.Y} - a.Y;
    const __int128 acx = int64_t{c.X} - a.X, acy = int64_t{c.Y} - a.Y;
    return Sign(abx * acy - aby * acx);
}

namespace orient_detail {

// Error-free transformations: the sum, difference and product of two
// doubles as a rounded value and the exact rest (no overflow or underflow).
inline void TwoSum(double a, double b, double& x, double& y) {
    x = a + b;
    const double bv = x - a, av = x - bv;
    y = (a - av) + (b - bv);
}
inline void TwoDiff(double a, double b, double& x, double& y) {
    x = a - b;
    const double bv = a - x, av = x + bv;
    y = (a - av) + (bv - b);
}
inline void TwoProduct(double a, double b, double& x, double& y) {
    x = a * b;
    y = std::fma(a, b, -x);
}

int OrientExact(TPointF a, TPointF b, TPointF c);

}  // namespace orient_detail

// The same on doubles, exactly: the determinant in doubles where its error
// bound proves the sign, else as a sum of exact terms. Exact for
// coordinates whose magnitude lies within CoverageCoordinateLimit (0
// included), where no product of differences overflows or underflows.
inline constexpr double CoverageCoordinateLimit = 0x1p400;
inline constexpr double CoverageCoordinateFloor = 0x1p-400;
inline bool CoverageCoordinateExact(double v) {
    const double m = std::fabs(v);
    return m == 0.0 || (m >= CoverageCoordinateFloor && m <= CoverageCoordinateLimit);
}

inline int Orient(TPointF a, TPointF b, TPointF c) {
    const double left = (b.X - a.X) * (c.Y - a.Y);
    const double right = (b.Y - a.Y) * (c.X - a.X);
    const double det = left - right;
    // Shewchuk's first error bound for this form, (3 + 16 eps) eps: it
    // covers the rounding of the differences, the products and the
    // difference of the products.
    const double bound = 3.3306690738754716e-16 * (std::fabs(left) + std::fabs(right));
    if (det > bound) return 1;
    if (-det > bound) return -1;
    return orient_detail::OrientExact(a, b, c);
}

// How two segments of positive length meet.
enum class TMeet {
    None,     // not at all
    Cross,    // at one point inside both
    Touch,    // at one point that is an end of one or both (At)
    Overlap,  // along a piece of positive length
};

// Where a Touch happens, and whether that point is an end of both.
template <class P>
struct TMeeting {
    TMeet Kind = TMeet::None;
    P At{};
    bool EndOfBoth = false;
};

template <class P>
bool Before(P a, P b) { return a.X < b.X || (a.X == b.X && a.Y < b.Y); }

// Where two segments that cross do, near enough to name in a message: the
// nearest grid point for integer coordinates.
template <class P>
P Crossing(P p1, P p2, P q1, P q2) {
    const long double rx = (long double)p2.X - p1.X, ry = (long double)p2.Y - p1.Y;
    const long double sx = (long double)q2.X - q1.X, sy = (long double)q2.Y - q1.Y;
    const long double t = ((q1.X - (long double)p1.X) * sy - (q1.Y - (long double)p1.Y) * sx) / (rx * sy - ry * sx);
    const long double x = p1.X + t * rx, y = p1.Y + t * ry;
    if constexpr (std::is_same_v<P, TPoint>)
        return {int32_t(std::llround(x)), int32_t(std::llround(y))};
    else
        return {double(x), double(y)};
}

// Segments p1 p2 and q1 q2, each of positive length.
template <class P>
TMeeting<P> Meet(P p1, P p2, P q1, P q2) {
    const int d1 = Orient(q1, q2, p1), d2 = Orient(q1, q2, p2);
    const int d3 = Orient(p1, p2, q1), d4 = Orient(p1, p2, q2);
    TMeeting<P> m;
    if (d1 * d2 > 0 || d3 * d4 > 0) return m;
    if (d1 == 0 && d2 == 0) {
        // On one line: compare along it, in the order of Before.
        if (Before(p2, p1)) std::swap(p1, p2);
        if (Before(q2, q1)) std::swap(q1, q2);
        const P lo = Before(p1, q1) ? q1 : p1;
        const P hi = Before(p2, q2) ? p2 : q2;
        if (Before(hi, lo)) return m;
        if (lo == hi) {
            m.Kind = TMeet::Touch;
            m.At = lo;
            m.EndOfBoth = true;  // lo is the greater start, hi the lesser end
            return m;
        }
        m.Kind = TMeet::Overlap;
        m.At = lo;
        return m;
    }
    if (d1 != 0 && d2 != 0 && d3 != 0 && d4 != 0) {
        m.Kind = TMeet::Cross;
        m.At = Crossing(p1, p2, q1, q2);
        return m;
    }
    m.Kind = TMeet::Touch;
    m.At = d1 == 0 ? p1 : d2 == 0 ? p2 : d3 == 0 ? q1 : q2;
    m.EndOfBoth = (m.At == p1 || m.At == p2) && (m.At == q1 || m.At == q2);
    return m;
}

// The angular order of directions from one point: whether u comes before
// v counterclockwise, starting from the direction of positive x. Neither
// is zero.
template <class P>
bool AngleBefore(P centre, P u, P v) {
    const auto half = [&](P w) {
        // 0: angle in [0, pi), 1: in [pi, 2 pi).
        return w.Y < centre.Y || (w.Y == centre.Y && w.X < centre.X) ? 1 : 0;
    };
    const int hu = half(u), hv = half(v);
    if (hu != hv) return hu < hv;
    return Orient(centre, u, v) > 0;
}

}  // namespace lumask
