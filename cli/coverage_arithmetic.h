// SPDX-License-Identifier: MIT
// The two arithmetics a coverage is smoothed in (coverage.h): what a ring
// and a line become, how far a smoothed piece may stray from its corners'
// box, and how a point reads in a message.
//
// Plain C++; no toolkit.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "chaikin.h"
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
        if (n == 2 && keepFirst && keepLast) {
            // One edge with both ends kept: every pass gives its ends back.
            out.assign(corners.begin(), corners.end());
            return;
        }
        const size_t points = size_t(LinePointsAfterCut(n, passes));
        Room(points + 1);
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

// Doubles, in the database's arithmetic (chaikin.h): each edge a -> b cut
// at a + (b - a) 0.25 and b - (b - a) 0.25. A ring is cut as SmoothRing
// cuts it, a line with its ends kept as SmoothLine does; a piece of a line
// whose end is not kept is cut at both quarters of its end edge, as the
// line it is a part of cuts that edge there.
struct TDoubleArithmetic {
    using Point = TPointF;

    static int32_t RingPasses(int32_t n, int32_t passes) { return Fit(passes, [&](int32_t p) {
        return RingPointsAfter(int64_t(n) + 1, p, PointCapacity + 1) >= 0; }); }
    static int32_t LinePasses(int32_t n, int32_t passes) { return Fit(passes, [&](int32_t p) {
        return LinePointsAfter(n, p, PointCapacity) >= 0; }); }

    void Ring(std::span<const TPointF> corners, int32_t passes, std::vector<TPointF>& out) {
        m_in.resize(2 * (corners.size() + 1));
        for (size_t i = 0; i <= corners.size(); ++i) {
            m_in[2 * i] = corners[i % corners.size()].X;
            m_in[2 * i + 1] = corners[i % corners.size()].Y;
        }
        SmoothRing(m_in, 2, passes, m_out, m_scratch);
        // Without its closing point, as every ring is held here.
        out.resize(m_out.size() / 2 - 1);
        for (size_t i = 0; i < out.size(); ++i) out[i] = {m_out[2 * i], m_out[2 * i + 1]};
    }
    void Line(std::span<const TPointF> corners, int32_t passes, bool keepFirst, bool keepLast,
              std::vector<TPointF>& out) {
        out.assign(corners.begin(), corners.end());
        for (int32_t p = 0; p < passes; ++p) {
            m_next.resize(2 * out.size() - 2);
            for (size_t i = 0; i + 1 < out.size(); ++i) {
                const TPointF a = out[i], b = out[i + 1];
                const double dx = b.X - a.X, dy = b.Y - a.Y;
                m_next[2 * i] = {a.X + dx * 0.25, a.Y + dy * 0.25};
                m_next[2 * i + 1] = {b.X - dx * 0.25, b.Y - dy * 0.25};
            }
            if (keepFirst) m_next.front() = out.front();
            if (keepLast) m_next.back() = out.back();
            out.swap(m_next);
        }
    }

    // Each cut is exact but for the rounding of one product and one sum:
    // a smoothed piece strays from its corners' box by a few units in the
    // last place of its largest coordinate.
    static double Margin(double magnitude, int32_t passes) { return magnitude * 0x1p-48 * (passes + 1); }

    static std::string Text(TPointF p) {
        char text[64];
        char* end = std::to_chars(text, text + 32, p.X).ptr;
        *end++ = ',';
        *end++ = ' ';
        end = std::to_chars(end, text + sizeof text, p.Y).ptr;
        return std::string(text, end);
    }

private:
    template <class Fits>
    static int32_t Fit(int32_t passes, Fits fits) {
        int32_t p = 0;
        while (p < passes && fits(p + 1)) ++p;
        return p;
    }
    std::vector<double> m_in, m_out, m_scratch;
    std::vector<TPointF> m_next;
};

}  // namespace lumask
