// SPDX-License-Identifier: MIT
#include "svg.h"

#include <algorithm>
#include <climits>
#include <string_view>

namespace lumask {

namespace {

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
        if (i % 8 == 7 || i + 1 == points.size()) svg += "\r\n";
    }
    AppendLine(svg, "\"/>");
}

}  // namespace

void TSvgPicture::AddRing(std::span<const TPoint> points, bool curve) {
    for (const TPoint& p : points) {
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

void TSvgPicture::Add(const TSvgPicture& other) {
    m_body += other.m_body;
    m_minX = std::min(m_minX, other.m_minX);
    m_minY = std::min(m_minY, other.m_minY);
    m_maxX = std::max(m_maxX, other.m_maxX);
    m_maxY = std::max(m_maxY, other.m_maxY);
}

void TSvgPicture::Clear() { *this = TSvgPicture(); }

std::string TSvgPicture::Text() const {
    // In 64 bits: the box of 32-bit points with its margin may not fit 32.
    int64_t minX = m_minX, minY = m_minY, maxX = m_maxX, maxY = m_maxY;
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
