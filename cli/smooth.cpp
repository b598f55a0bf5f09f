// SPDX-License-Identifier: MIT
#include "smooth.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>

#include "checked.h"
#include "curvepoint.h"
#include "polygon.h"
#include "resultlist.h"
#include "subdivide.h"

namespace lumask {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view SkipBlanks(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i])) ++i;
    return s.substr(i);
}

// The length to which a line is cut where a message quotes it.
constexpr size_t QuoteLength = 40;

}  // namespace

void AppendHexEscape(std::string& text, unsigned char byte) {
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02X", byte);
    text += hex;
}

std::string QuoteText(std::string_view text) {
    std::string q = "\"";
    for (const char c : text.substr(0, QuoteLength)) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            q += '\\';
            q += c;
        } else if (u < 0x20 || u >= 0x7F) {
            AppendHexEscape(q, u);
        } else {
            q += c;
        }
    }
    q += '"';
    if (text.size() > QuoteLength) q += "...";
    return q;
}

TNumberRead ReadInt32(std::string_view text, int32_t& value) {
    const size_t sign = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (text.size() == sign) return TNumberRead::NotANumber;
    if (!std::all_of(text.begin() + sign, text.end(), IsDigit)) return TNumberRead::NotANumber;
    // from_chars reads a leading "-" but not a "+".
    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    if (std::from_chars(first, text.data() + text.size(), value).ec == std::errc::result_out_of_range)
        return TNumberRead::OutOfRange;
    return TNumberRead::Ok;
}

void TCornerReader::Fail(std::string_view what, std::string_view text) const {
    std::string message = m_input + ":" + std::to_string(m_line) + ": " + std::string(what);
    if (!text.empty()) message += ": " + QuoteText(text);
    throw InputError(message);
}

void TCornerReader::Feed(std::string_view text) {
    while (!text.empty()) {
        const size_t lf = text.find('\n');
        if (lf == std::string_view::npos) {
            // The piece ends inside a line. Leading blanks and comments are
            // dropped as they come; what is kept is bounded.
            if (m_inComment) return;
            if (m_partial.empty()) {
                text = SkipBlanks(text);
                if (text.empty()) return;
                if (text[0] == '#') {
                    m_inComment = true;
                    return;
                }
            }
            // One byte more than the longest line: its CR may be there.
            if (m_partial.size() + text.size() > MaxLineLength + 1) {
                m_partial.append(text.substr(0, QuoteLength + 1));
                Fail("line longer than " + std::to_string(MaxLineLength) + " bytes", m_partial);
            }
            m_partial.append(text);
            return;
        }
        const std::string_view piece = text.substr(0, lf);
        text.remove_prefix(lf + 1);
        if (m_inComment) {
            m_inComment = false;
        } else if (m_partial.empty()) {
            ReadLine(piece);
        } else {
            m_partial.append(piece);
            ReadLine(m_partial);
            m_partial.clear();
        }
        ++m_line;
    }
}

void TCornerReader::Finish() {
    if (!m_inComment && !m_partial.empty()) ReadLine(m_partial);
    m_partial.clear();
    m_inComment = false;
}

void TCornerReader::ReadLine(std::string_view line) {
    line = SkipBlanks(line);
    if (!line.empty() && line[0] == '#') return;
    // Measured from the first non-blank byte to the end, trailing blanks
    // included, the CR of a CR LF not.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > MaxLineLength) Fail("line longer than " + std::to_string(MaxLineLength) + " bytes", line);
    while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
    if (line.empty()) return;

    // The first number ends at a blank or a comma; the separator is blanks,
    // or one comma with blanks on either side; the second number is the
    // rest, which ReadInt32 refuses if it holds anything but the number (or
    // nothing, when the line holds one).
    size_t end = 0;
    while (end < line.size() && !IsBlank(line[end]) && line[end] != ',') ++end;
    std::string_view rest = SkipBlanks(line.substr(end));
    if (!rest.empty() && rest[0] == ',') rest = SkipBlanks(rest.substr(1));
    TPoint p;
    const TNumberRead x = ReadInt32(line.substr(0, end), p.X);
    const TNumberRead y = ReadInt32(rest, p.Y);
    if (x == TNumberRead::NotANumber || y == TNumberRead::NotANumber)
        Fail("not two integers \"x y\" or \"x, y\"", line);
    if (x == TNumberRead::OutOfRange || y == TNumberRead::OutOfRange)
        Fail("coordinate outside the 32-bit range", line);
    if (m_corners.size() == static_cast<size_t>(PointCapacity))
        Fail("more than " + std::to_string(PointCapacity) + " corners", {});
    m_corners.push_back(p);
}

std::vector<TPoint> ReadCorners(std::string_view text, std::string_view input) {
    TCornerReader reader(input);
    reader.Feed(text);
    reader.Finish();
    return std::move(reader.Corners());
}

int32_t SmoothCorners(std::span<const TPoint> corners, int32_t passes, TResultList& list,
                      std::vector<TPoint>* curve) {
    // The core's buffers sized to this run, not to PointCapacity as the
    // window's reset sizes them: zero-filling three arrays of 65,536 points
    // was most of a small run's cost. They only grow.
    CheckIndex(static_cast<int64_t>(corners.size()) - 1, static_cast<size_t>(PointCapacity));
    CornerCount = static_cast<int32_t>(corners.size());
    const size_t points = size_t(CornerCount) << PassesThatFit(CornerCount, passes);
    if (Corners.size() < corners.size()) Corners.resize(corners.size());
    if (WorkPts.size() < points) WorkPts.resize(points);
    if (NextPts.size() < points) NextPts.resize(points);
    std::copy(corners.begin(), corners.end(), Corners.begin());

    // The refresh's steps without its drawing.
    list.Clear();
    if (curve) curve->clear();
    WorkCount = CornerCount;
    Subdivide(passes);
    for (int32_t i = 0; i < WorkCount; ++i) {
        const TPoint p = ListPoint(list, NextPts[i]);
        if (curve) curve->push_back(p);
    }
    return PassesThatFit(CornerCount, passes);
}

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

std::string DrawSvg(std::span<const TPoint> corners, std::span<const TPoint> curve) {
    // In 64 bits: the box of 32-bit points with its margin may not fit 32.
    int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
    for (const auto points : {corners, curve})
        for (const TPoint& p : points) {
            minX = std::min<int64_t>(minX, p.X);
            minY = std::min<int64_t>(minY, p.Y);
            maxX = std::max<int64_t>(maxX, p.X);
            maxY = std::max<int64_t>(maxY, p.Y);
        }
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
    AppendPolygon(svg, corners, "#0000ff", 1);
    AppendPolygon(svg, curve, "#ff0000", 2);
    AppendLine(svg, "</svg>");
    return svg;
}

}  // namespace lumask
