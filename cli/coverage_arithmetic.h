// SPDX-License-Identifier: MIT
// The two arithmetics a coverage is smoothed in (coverage.h): what a ring
// and a line become, how far a smoothed piece may stray from its corners'
// box, and how a point reads in a message.
//
// Plain C++; no toolkit.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "checked.h"
#include "polygon.h"
#include "subdivide.h"
#include "types.h"

namespace lumask {

// The window's arithmetic: integer corners, the passes in the window's
// corner cut (its rounded midpoints and its divisors), the points rounded
// to the grid at the end. A ring is cut exactly as the window cuts its
// polygon; a line with SubdivideLineInto, its kept ends on the grid
// throughout, so an arc's end nodes come out exactly as they went in.
struct TGridArithmetic {
    using Point = TPoint;

    static int32_t RingPasses(int32_t n, int32_t passes) { return PassesThatFit(n, passes); }
    static int32_t LinePasses(int32_t n, int32_t passes) { return LinePassesThatFit(n, passes); }

    void Ring(std::span<const TPoint> corners, int32_t passes, std::vector<TPoint>& out) {
        const int32_t n = int32_t(corners.size());
        const size_t points = size_t(n) << PassesThatFit(n, passes);
        Room(points);
        SubdivideInto(corners.data(), n, passes, m_work.data(), m_next.data());
        Round(points, out);
    }
    void Line(std::span<const TPoint> corners, int32_t passes, bool keepFirst, bool keepLast,
              std::vector<TPoint>& out) {
        const int32_t n = int32_t(corners.size());
        const size_t points = size_t(LinePointsAfterCut(n, passes));
        Room(points);
        SubdivideLineInto(corners.data(), n, passes, keepFirst, keepLast, m_work.data(), m_next.data());
        Round(points, out);
        // A kept end as it came in: the rounding moves a negative
        // coordinate up by one (it truncates v + 1/2).
        if (keepFirst) out.front() = corners.front();
        if (keepLast) out.back() = corners.back();
    }

    // Each pass moves a point at most half a unit off its edge's line (its
    // midpoint is that of the rounded ends), and the end rounds once more:
    // a smoothed piece lies within this of its corners' box.
    static double Margin(double /*magnitude*/, int32_t passes) { return 0.5 * passes + 1.0; }

    static std::string Text(TPoint p) { return std::to_string(p.X) + ", " + std::to_string(p.Y); }

private:
    void Room(size_t points) {
        if (m_work.size() < points) {
            m_work.resize(points);
            m_next.resize(points);
        }
    }
    void Round(size_t points, std::vector<TPoint>& out) {
        out.resize(points);
        for (size_t i = 0; i < points; ++i) out[i] = {RoundCoord(m_next[i].X), RoundCoord(m_next[i].Y)};
    }
    std::vector<TPointF> m_work, m_next;
};

}  // namespace lumask
