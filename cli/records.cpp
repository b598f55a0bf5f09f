// SPDX-License-Identifier: MIT
#include "records.h"

#include <cstdint>

#include "polygon.h"
#include "smooth.h"

namespace lumask {

namespace {

// What a record keeps of its corners' storage between polygons.
constexpr size_t KeptCorners = 4096;

}  // namespace

void TRecord::Clear() {
    Kind = TGeometry::Corners;
    // A record keeps its storage for the next polygon, but not that of a
    // large one: a batch's records would otherwise each come to hold the
    // largest polygon they ever held.
    if (Corners.capacity() > KeptCorners) std::vector<TPoint>().swap(Corners);
    Corners.clear();
    RingEnds.clear();
    PartEnds.clear();
    Bad = false;
    ErrorLine = ErrorColumn = 0;
    Error.clear();
}

void TRecord::Fail(int64_t line, int64_t column, std::string what) {
    if (Bad) return;
    Bad = true;
    ErrorLine = line;
    ErrorColumn = column;
    Error = std::move(what);
}

TBlockReader::TBlockReader(int32_t input, bool blocks, TRecordSink& sink, int64_t firstLine)
    : m_input(input), m_blocks(blocks), m_sink(sink), m_lines(MaxLineLength, true, firstLine) {}

void TBlockReader::Feed(std::string_view text) {
    m_lines.Feed(text, [this](std::string_view line, int64_t number, size_t, bool tooLong) {
        ReadLine(line, number, tooLong);
    });
}

void TBlockReader::Finish() {
    m_lines.Finish([this](std::string_view line, int64_t number, size_t, bool tooLong) {
        ReadLine(line, number, tooLong);
    });
    // Without blocks an input is a polygon, even one without corners.
    if (!m_blocks && !m_open) {
        m_sink.Begin(m_input, 0);
        m_open = true;
    }
    if (m_open) EndPolygon();
}

void TBlockReader::ReadLine(std::string_view line, int64_t number, bool tooLong) {
    TPoint p;
    const TCornerLine what = ReadCornerLine(line, tooLong, p);
    if (what == TCornerLine::Blank) {
        if (m_blocks && m_open) EndPolygon();
        return;
    }
    if (!m_open) {
        m_sink.Begin(m_input, number);
        m_open = true;
    }
    TRecord& r = m_sink.Current();
    if (r.Bad) return;
    if (what != TCornerLine::Corner)
        r.Fail(number, 0, CornerLineText(what) + ": " + QuoteText(line));
    else if (r.Corners.size() == static_cast<size_t>(PointCapacity))
        r.Fail(number, 0, TooManyCornersText());
    else
        r.Corners.push_back(p);
}

void TBlockReader::EndPolygon() {
    TRecord& r = m_sink.Current();
    const size_t n = r.Corners.size();
    if (n < 2) r.Fail(r.Line, 0, "fewer than two corners (" + std::to_string(n) + ")");
    r.RingEnds.push_back(static_cast<int32_t>(n));
    m_open = false;
    m_sink.End();
}

namespace {

// A fault of a WKT line: where it is (from 0) and what.
struct TWktFault {
    size_t at;
    std::string what;
};

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool SameWord(std::string_view word, std::string_view upper) {
    if (word.size() != upper.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if ((word[i] & ~0x20) != upper[i]) return false;
    return true;
}

// One line's geometry, read into a record by recursive descent.
class TWktParser {
public:
    TWktParser(std::string_view text, TRecord& record) : m_s(text), m_r(record) {}

    void Read() {
        SkipBlanks();
        const bool quoted = Accept('"');
        const size_t at = m_i;
        const std::string_view word = Word();
        SkipBlanks();
        const size_t modifierAt = m_i;
        const std::string_view modifier = Word();
        const bool empty = SameWord(modifier, "EMPTY");
        const bool polygon = SameWord(word, "POLYGON"), multi = SameWord(word, "MULTIPOLYGON");
        if (!(polygon || multi) || !(modifier.empty() || empty)) {
            size_t end = m_i;
            while (end < m_s.size() && m_s[end] != '(' && m_s[end] != '"') ++end;
            std::string_view type = m_s.substr(at, end - at);
            while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
            throw TWktFault{at, "not a POLYGON or MULTIPOLYGON: " + QuoteText(type)};
        }
        if (empty) throw TWktFault{modifierAt, "empty geometry"};
        if (polygon) {
            m_r.Kind = TGeometry::Polygon;
            PolygonText();
        } else {
            m_r.Kind = TGeometry::MultiPolygon;
            Expect('(');
            do {
                SkipBlanks();
                const size_t emptyAt = m_i;
                if (SameWord(Word(), "EMPTY")) throw TWktFault{emptyAt, "empty geometry"};
                m_i = emptyAt;
                PolygonText();
                m_r.PartEnds.push_back(static_cast<int32_t>(m_r.RingEnds.size()));
            } while (Accept(','));
            Expect(')');
        }
        if (quoted) Expect('"');
        SkipBlanks();
        if (m_i != m_s.size()) throw TWktFault{m_i, "text after the geometry: " + QuoteText(m_s.substr(m_i))};
    }

private:
    void SkipBlanks() {
        while (m_i < m_s.size() && (m_s[m_i] == ' ' || m_s[m_i] == '\t')) ++m_i;
    }

    std::string_view Word() {
        const size_t at = m_i;
        while (m_i < m_s.size() && IsLetter(m_s[m_i])) ++m_i;
        return m_s.substr(at, m_i - at);
    }

    bool Accept(char c) {
        SkipBlanks();
        if (m_i == m_s.size() || m_s[m_i] != c) return false;
        ++m_i;
        return true;
    }

    void Expect(char c) {
        if (Accept(c)) return;
        const std::string_view rest = m_s.substr(m_i);
        throw TWktFault{m_i, std::string("expected \"") + c + "\"" + (rest.empty() ? ", found the line's end"
                                                                              : ": " + QuoteText(rest))};
    }

    void PolygonText() {
        Expect('(');
        do Ring();
        while (Accept(','));
        Expect(')');
    }

    void Ring() {
        Expect('(');
        const size_t at = m_i - 1;
        const size_t first = m_r.Corners.size();
        do Point();
        while (Accept(','));
        Expect(')');
        std::vector<TPoint>& c = m_r.Corners;
        if (c.size() - first >= 2 && c.back() == c[first]) c.pop_back();
        const size_t n = c.size() - first;
        if (n < 2) throw TWktFault{at, "ring of fewer than two corners (" + std::to_string(n) + ")"};
        if (n > static_cast<size_t>(PointCapacity))
            throw TWktFault{at, "ring of more than " + std::to_string(PointCapacity) + " corners"};
        m_r.RingEnds.push_back(static_cast<int32_t>(c.size()));
    }

    void Point() {
        TPoint p;
        SkipBlanks();
        if (PlainPoint(p)) {
            m_r.Corners.push_back(p);
            return;
        }
        p.X = Coordinate();
        const size_t gap = m_i;
        SkipBlanks();
        if (m_i == gap && m_i < m_s.size() && m_s[m_i] != ',' && m_s[m_i] != ')')
            throw TWktFault{m_i, "expected a blank between the coordinates: " + QuoteText(m_s.substr(m_i))};
        p.Y = Coordinate();
        SkipBlanks();
        if (m_i < m_s.size() && m_s[m_i] != ',' && m_s[m_i] != ')')
            throw TWktFault{m_i, "more than two coordinates a point: " + QuoteText(m_s.substr(m_i))};
        m_r.Corners.push_back(p);
    }

    // The common point, two integers in range, a blank between them and a
    // comma, a bracket or the end after them, read in one pass; anything
    // else is left to the long way, which names what is wrong.
    bool PlainPoint(TPoint& p) {
        size_t i = m_i;
        if (!PlainInt(i, p.X) || i == m_s.size() || (m_s[i] != ' ' && m_s[i] != '\t')) return false;
        while (i < m_s.size() && (m_s[i] == ' ' || m_s[i] == '\t')) ++i;
        if (!PlainInt(i, p.Y)) return false;
        while (i < m_s.size() && (m_s[i] == ' ' || m_s[i] == '\t')) ++i;
        if (i < m_s.size() && m_s[i] != ',' && m_s[i] != ')') return false;
        m_i = i;
        return true;
    }

    // At most ten digits after an optional "-", ending where Coordinate's
    // token ends.
    bool PlainInt(size_t& i, int32_t& v) const {
        const bool negative = i < m_s.size() && m_s[i] == '-';
        size_t at = i + (negative ? 1 : 0);
        const size_t first = at;
        int64_t value = 0;
        while (at < m_s.size() && at - first < 10 && m_s[at] >= '0' && m_s[at] <= '9') value = value * 10 + (m_s[at++] - '0');
        if (at == first || (at < m_s.size() && !EndsToken(m_s[at]))) return false;
        if (negative) value = -value;
        if (value < INT32_MIN || value > INT32_MAX) return false;
        v = static_cast<int32_t>(value);
        i = at;
        return true;
    }

    static bool EndsToken(char c) { return c == ' ' || c == '\t' || c == ',' || c == '(' || c == ')' || c == '"'; }

    int32_t Coordinate() {
        const size_t at = m_i;
        while (m_i < m_s.size() && !EndsToken(m_s[m_i])) ++m_i;
        const std::string_view token = m_s.substr(at, m_i - at);
        int32_t v = 0;
        switch (ReadInt32(token, v)) {
            case TNumberRead::Ok: return v;
            case TNumberRead::OutOfRange:
                throw TWktFault{at, "coordinate outside the 32-bit range: " + QuoteText(token)};
            case TNumberRead::NotANumber: break;
        }
        if (token.empty())
            throw TWktFault{at, "expected a coordinate" + (at == m_s.size() ? std::string(", found the line's end")
                                                                           : ": " + QuoteText(m_s.substr(at)))};
        if (token.find_first_of("0123456789") != std::string_view::npos &&
            token.find_first_not_of("+-0123456789.eE") == std::string_view::npos)
            throw TWktFault{at, "coordinate not an integer: " + QuoteText(token)};
        throw TWktFault{at, "not a coordinate: " + QuoteText(token)};
    }

    std::string_view m_s;
    size_t m_i = 0;
    TRecord& m_r;
};

}  // namespace

TWktReader::TWktReader(int32_t input, TRecordSink& sink, int64_t firstLine)
    : m_input(input), m_sink(sink), m_lines(MaxWktLineLength, false, firstLine) {}

void TWktReader::Feed(std::string_view text) {
    m_lines.Feed(text, [this](std::string_view line, int64_t number, size_t indent, bool tooLong) {
        ReadLine(line, number, indent, tooLong);
    });
}

void TWktReader::Finish() {
    m_lines.Finish([this](std::string_view line, int64_t number, size_t indent, bool tooLong) {
        ReadLine(line, number, indent, tooLong);
    });
}

void TWktReader::ReadLine(std::string_view line, int64_t number, size_t indent, bool tooLong) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (line.empty() && !tooLong) return;
    if (number == 1 && (SameWord(line, "WKT") || line == "\"WKT\"")) return;
    TRecord& r = m_sink.Begin(m_input, number);
    if (tooLong) {
        r.Fail(number, 0, "line longer than " + std::to_string(MaxWktLineLength) + " bytes: " + QuoteText(line));
    } else {
        try {
            TWktParser(line, r).Read();
        } catch (const TWktFault& f) {
            r.Fail(number, static_cast<int64_t>(indent + f.at + 1), f.what);
        }
    }
    m_sink.End();
}

}  // namespace lumask
