// SPDX-License-Identifier: MIT
#include "smooth.h"

#include <algorithm>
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

std::string_view SkipBlanks(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i])) ++i;
    return s.substr(i);
}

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

// One pass over the digits: the value saturates just past the range, so
// that any number of digits reads without overflow and still tells.
TNumberRead ReadInt32(std::string_view text, int32_t& value) {
    constexpr uint64_t Past = uint64_t{1} << 31;  // -Past is the least value
    const bool negative = !text.empty() && text[0] == '-';
    const size_t sign = !text.empty() && (negative || text[0] == '+') ? 1 : 0;
    if (text.size() == sign) return TNumberRead::NotANumber;
    uint64_t v = 0;
    for (size_t i = sign; i < text.size(); ++i) {
        const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned('0');
        if (digit > 9) return TNumberRead::NotANumber;
        v = std::min(v * 10 + digit, Past + 1);
    }
    if (v > (negative ? Past : Past - 1)) return TNumberRead::OutOfRange;
    value = static_cast<int32_t>(negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v));
    return TNumberRead::Ok;
}

void TCornerReader::Fail(std::string_view what, std::string_view text, int64_t line) const {
    std::string message = m_input + ":" + std::to_string(line) + ": " + std::string(what);
    if (!text.empty()) message += ": " + QuoteText(text);
    throw InputError(message);
}

void TCornerReader::Feed(std::string_view text) {
    m_lines.Feed(text, [this](std::string_view line, int64_t number, size_t, bool tooLong) {
        ReadLine(line, number, tooLong);
    });
}

void TCornerReader::Finish() {
    m_lines.Finish([this](std::string_view line, int64_t number, size_t, bool tooLong) {
        ReadLine(line, number, tooLong);
    });
}

void TCornerReader::ReadLine(std::string_view line, int64_t number, bool tooLong) {
    TPoint p;
    switch (ReadCornerLine(line, tooLong, p)) {
        case TCornerLine::Blank: return;
        case TCornerLine::Corner: break;
        case TCornerLine::TooLong: Fail(CornerLineText(TCornerLine::TooLong), line, number);
        case TCornerLine::NotTwoIntegers: Fail(CornerLineText(TCornerLine::NotTwoIntegers), line, number);
        case TCornerLine::OutOfRange: Fail(CornerLineText(TCornerLine::OutOfRange), line, number);
    }
    if (m_corners.size() == static_cast<size_t>(PointCapacity)) Fail(TooManyCornersText(), {}, number);
    m_corners.push_back(p);
}

std::string CornerLineText(TCornerLine what) {
    switch (what) {
        case TCornerLine::TooLong: return "line longer than " + std::to_string(MaxLineLength) + " bytes";
        case TCornerLine::NotTwoIntegers: return "not two integers \"x y\" or \"x, y\"";
        case TCornerLine::OutOfRange: return "coordinate outside the 32-bit range";
        default: return {};
    }
}

std::string TooManyCornersText() { return "more than " + std::to_string(PointCapacity) + " corners"; }

TCornerLine ReadCornerLine(std::string_view line, bool tooLong, TPoint& p) {
    if (tooLong) return TCornerLine::TooLong;
    while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
    if (line.empty()) return TCornerLine::Blank;

    // The first number ends at a blank or a comma; the separator is blanks,
    // or one comma with blanks on either side; the second number is the
    // rest, which ReadInt32 refuses if it holds anything but the number (or
    // nothing, when the line holds one).
    size_t end = 0;
    while (end < line.size() && !IsBlank(line[end]) && line[end] != ',') ++end;
    std::string_view rest = SkipBlanks(line.substr(end));
    if (!rest.empty() && rest[0] == ',') rest = SkipBlanks(rest.substr(1));
    const TNumberRead x = ReadInt32(line.substr(0, end), p.X);
    const TNumberRead y = ReadInt32(rest, p.Y);
    if (x == TNumberRead::NotANumber || y == TNumberRead::NotANumber) return TCornerLine::NotTwoIntegers;
    if (x == TNumberRead::OutOfRange || y == TNumberRead::OutOfRange) return TCornerLine::OutOfRange;
    return TCornerLine::Corner;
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

std::string DrawSvg(std::span<const TPoint> corners, std::span<const TPoint> curve) {
    TSvgPicture picture;
    picture.AddRing(corners, false);
    picture.AddRing(curve, true);
    return picture.Text();
}

}  // namespace lumask
