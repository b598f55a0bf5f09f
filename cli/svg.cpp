// SPDX-License-Identifier: MIT
#include "svg.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string_view>

#include "numbers.h"

namespace lumask {

namespace {

// Builds an SVG picture piece by piece: each path is written at once as an element into a body
// string, while a bounding box grows round its points. Text comes last, because the header needs
// the final box, and wraps the body in it. Integer rings and real paths keep separate boxes, and
// one real point is enough for Text to use the real one. Pictures filled apart can be joined with
// Add.
void AppendLine(std::string& svg, std::string_view line) {
    svg += line;
    svg += "\r\n";
}

// A closed polygon element; its points eight to a line.
void AppendPolygon(std::string& svg, std::span<const TPoint> points, const char* colour, int width) {
    AppendLine(svg, std::string("<polygon fill=\"none\" stroke=\"") + colour + "\" stroke-width=\"" +
                        std::to_string(width) + "\" points=\"");
    for (size_t i = 0; i < points.size(); ++i) {
        if (i % 8 != 0) svg += ' ';
        svg += std::to_string(points[i].X) + "," + std::to_string(points[i].Y);
        // Breaks after points 8, 16 and so on and after the last; the test is one condition, so a
        // ring of exactly 8 points gets a single break.
        if (i % 8 == 7 || i + 1 == points.size()) svg += "\r\n";
    }
    AppendLine(svg, "\"/>");
}

}  // namespace

void TSvgPicture::AddRing(std::span<const TPoint> points, bool curve) {
    for (const TPoint& p : points) {
        // The type is spelled out because the box is 64-bit and the coordinates are narrower,
        // which std::min could not deduce.
        m_minX = std::min<int64_t>(m_minX, p.X);
        m_minY = std::min<int64_t>(m_minY, p.Y);
        m_maxX = std::max<int64_t>(m_maxX, p.X);
        m_maxY = std::max<int64_t>(m_maxY, p.Y);
    }
    if (curve)
        AppendPolygon(m_body, points, "#ff0000", 2);
    else
        AppendPolygon(m_body, points, "#0000ff", 1);
}

void TSvgPicture::AddRealPath(std::span<const double> coords, int dims, bool closed, bool curve) {
    const size_t n = coords.size() / size_t(dims);
    // An empty path leaves no element and does not switch the picture to real coordinates.
    if (n == 0) return;
    m_body += std::string("<") + (closed ? "polygon" : "polyline") + " fill=\"none\" stroke=\"" +
              (curve ? "#ff0000\" stroke-width=\"2\"" : "#0000ff\" stroke-width=\"1\"") +
              " vector-effect=\"non-scaling-stroke\" points=\"\r\n";
    for (size_t i = 0; i < n; ++i) {
        const double x = coords[i * size_t(dims)], y = coords[i * size_t(dims) + 1];
        // The first point sets the box. Starting from the zero defaults would stretch it to the
        // origin, so that data around x = 500000 would shrink to a speck.
        if (!m_real) {
            m_real = true;
            m_lowX = m_highX = x;
            m_lowY = m_highY = y;
        }
        m_lowX = std::min(m_lowX, x);
        m_highX = std::max(m_highX, x);
        m_lowY = std::min(m_lowY, y);
        m_highY = std::max(m_highY, y);
        if (i % 8 != 0) m_body += ' ';
        // y upwards, as maps have it: the picture's y is its negation.
        AppendDouble(m_body, x);
        m_body += ',';
        AppendDouble(m_body, -y);
        if (i % 8 == 7 || i + 1 == n) m_body += "\r\n";
    }
    AppendLine(m_body, "\"/>");
}

void TSvgPicture::Add(const TSvgPicture& other) {
    if (other.m_real) {
        // The real box has no neutral starting value, so an unset one is copied rather than merged
        // with its zeros.
        if (!m_real) {
            m_lowX = other.m_lowX, m_lowY = other.m_lowY, m_highX = other.m_highX, m_highY = other.m_highY;
            m_real = true;
        }
        m_lowX = std::min(m_lowX, other.m_lowX);
        m_lowY = std::min(m_lowY, other.m_lowY);
        m_highX = std::max(m_highX, other.m_highX);
        m_highY = std::max(m_highY, other.m_highY);
    }
    m_body += other.m_body;
    // No such test here: an empty integer box holds the opposite extremes, which change nothing in
    // a min or max.
    m_minX = std::min(m_minX, other.m_minX);
    m_minY = std::min(m_minY, other.m_minY);
    m_maxX = std::max(m_maxX, other.m_maxX);
    m_maxY = std::max(m_maxY, other.m_maxY);
}

// Assigning a new picture also resets both boxes and the real flag, not just the body.
void TSvgPicture::Clear() { *this = TSvgPicture(); }

std::string TSvgPicture::Text() const {
    if (m_real) {
        // The extent and a margin of 2 % of its longer side round it.
        const double extent = std::max(m_highX - m_lowX, m_highY - m_lowY);
        // A lone point has extent 0; the margin of 1 then gives a 2 by 2 box and a scale of 500
        // instead of a division by zero. An extent of 100 by 50 gets margin 2, a box of 104 by 54
        // and a picture of 1000 by 519 pixels.
        const double margin = extent > 0 ? extent * 0.02 : 1;
        const double w = m_highX - m_lowX + 2 * margin, h = m_highY - m_lowY + 2 * margin;
        const double scale = MapSize / std::max(w, h);
        std::string left, top, box;
        AppendDouble(left, m_lowX - margin);
        // With y negated, the greatest y is the top edge: y from 10 to 20 is drawn from -20 down
        // to -10.
        AppendDouble(top, -m_highY - margin);
        box = left + " " + top + " ";
        AppendDouble(box, w);
        box += ' ';
        AppendDouble(box, h);
        std::string svg;
        AppendLine(svg, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
        AppendLine(svg, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                            std::to_string(std::max(1L, std::lround(w * scale))) + "\" height=\"" +
                            std::to_string(std::max(1L, std::lround(h * scale))) + "\" viewBox=\"" + box + "\">");
        AppendLine(svg, "<rect x=\"" + left + "\" y=\"" + top + "\" width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>");
        svg += m_body;
        AppendLine(svg, "</svg>");
        return svg;
    }
    // In 64 bits: the box of 32-bit points with its margin may not fit 32.
    int64_t minX = m_minX, minY = m_minY, maxX = m_maxX, maxY = m_maxY;
    // Without points the minimum is still above the maximum. Zeros give a 20 by 20 picture and
    // keep the sums below from overflowing.
    if (minX > maxX) minX = minY = maxX = maxY = 0;
    const std::string left = std::to_string(minX - SvgMargin), top = std::to_string(minY - SvgMargin);
    const std::string width = std::to_string(maxX - minX + 2 * SvgMargin);
    const std::string height = std::to_string(maxY - minY + 2 * SvgMargin);
    std::string svg;
    AppendLine(svg, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    AppendLine(svg, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width + "\" height=\"" + height +
                        "\" viewBox=\"" + left + " " + top + " " + width + " " + height + "\">");
    AppendLine(svg, "<rect x=\"" + left + "\" y=\"" + top + "\" width=\"" + width + "\" height=\"" + height +
                        "\" fill=\"#ffffff\"/>");
    svg += m_body;
    AppendLine(svg, "</svg>");
    return svg;
}

}  // namespace lumask
