// SPDX-License-Identifier: MIT
// WKT: POLYGON and MULTIPOLYGON lines in, the same geometries smoothed out.
#include <algorithm>
#include <cstring>
#include <span>
#include <string>

#include "formats.h"
#include "pointtext.h"
#include "polygon.h"

namespace lumask {

namespace {

// A fault of a WKT line: where it is (from 0) and what.
struct TWktFault {
    // Counted from the start of the text handed to TWktParser, which lacks the line's indent;
    // ReadLine adds the indent back when it reports the column.
    size_t at;
    std::string what;
};

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Clearing bit 0x20 turns a lower-case letter into its capital, so `upper` must be given in
// capitals. "Polygon" matches "POLYGON"; an empty word matches no keyword.
bool SameWord(std::string_view word, std::string_view upper) {
    if (word.size() != upper.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if ((word[i] & ~0x20) != upper[i]) return false;
    return true;
}

// One line's geometry, read into a record by recursive descent.
class TWktParser {
public:
    TWktParser(std::string_view text, TGeometry& geometry) : m_s(text), m_g(geometry) {}

    // Throws TWktFault at the first fault, and the geometry then keeps whatever was read up to
    // there. The caller has to mark the record bad rather than use it.
    void Read() {
        SkipBlanks();
        const bool quoted = Accept('"');
        const size_t at = m_i;
        const std::string_view word = Word();
        SkipBlanks();
        // A second word is read so that "POLYGON EMPTY" gets its own message, while "POLYGON Z ((0
        // 0 1, ..." is refused by its type and not later by its third coordinate.
        const size_t modifierAt = m_i;
        const std::string_view modifier = Word();
        const bool empty = SameWord(modifier, "EMPTY");
        const bool polygon = SameWord(word, "POLYGON"), multi = SameWord(word, "MULTIPOLYGON");
        if (!(polygon || multi) || !(modifier.empty() || empty)) {
            // The message names the whole type up to the bracket or quote, as in "LINESTRING ZM",
            // without the coordinates after it.
            size_t end = m_i;
            while (end < m_s.size() && m_s[end] != '(' && m_s[end] != '"') ++end;
            std::string_view type = m_s.substr(at, end - at);
            while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
            throw TWktFault{at, "not a POLYGON or MULTIPOLYGON: " + QuoteText(type)};
        }
        if (empty) throw TWktFault{modifierAt, "empty geometry"};
        if (polygon) {
            m_g.Kind = TGeometryKind::Polygon;
            PolygonText();
        } else {
            m_g.Kind = TGeometryKind::MultiPolygon;
            Expect('(');
            do {
                SkipBlanks();
                // Looks ahead for an EMPTY member. The position is put back afterwards, so that
                // PolygonText starts at the same place and a wrong word such as "(foo" is reported
                // where it begins.
                const size_t emptyAt = m_i;
                if (SameWord(Word(), "EMPTY")) throw TWktFault{emptyAt, "empty geometry"};
                m_i = emptyAt;
                PolygonText();
                // Closes the part once all its rings are in. Write depends on these ends to tell
                // which rings belong to which polygon; a plain POLYGON has no part ends.
                m_g.EndPart();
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

    // Blanks are skipped even when the answer is false, so after a failed Accept the position is
    // at the next non-blank character, where Expect reports its fault.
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
        // Expect has just stepped past the bracket, so one less is the bracket itself: faults of
        // the ring as a whole point at its start.
        const size_t at = m_i - 1;
        const size_t first = m_g.Points.size();
        do Point();
        while (Accept(','));
        Expect(')');
        std::vector<TPoint>& c = m_g.Points;
        // "(0 0, 4 0, 4 4, 0 0)" leaves three corners. The size test comes first because a lone
        // point equals itself and would be dropped; "(1 1, 1 1)" leaves one corner and is refused
        // below.
        if (c.size() - first >= 2 && c.back() == c[first]) c.pop_back();
        const size_t n = c.size() - first;
        if (n < 2) throw TWktFault{at, "ring of fewer than two corners (" + std::to_string(n) + ")"};
        // Tested after the closing point is gone, so a closed ring may have PointCapacity + 1
        // points in the text.
        if (n > static_cast<size_t>(PointCapacity))
            throw TWktFault{at, "ring of more than " + std::to_string(PointCapacity) + " corners"};
        m_g.EndPath();
    }

    void Point() {
        TPoint p;
        SkipBlanks();
        // A false answer leaves m_i where it was, so the long way reads the same point again from
        // its start and overwrites whatever X was stored.
        if (PlainPoint(p)) {
            m_g.Points.push_back(p);
            return;
        }
        p.X = Coordinate();
        const size_t gap = m_i;
        SkipBlanks();
        // A bracket or quote also ends a coordinate, so "1(2" gets here without a blank. A comma,
        // ")" or the line's end passes on to Coordinate, which finds an empty token and says that
        // a coordinate is missing.
        if (m_i == gap && m_i < m_s.size() && m_s[m_i] != ',' && m_s[m_i] != ')')
            throw TWktFault{m_i, "expected a blank between the coordinates: " + QuoteText(m_s.substr(m_i))};
        p.Y = Coordinate();
        SkipBlanks();
        if (m_i < m_s.size() && m_s[m_i] != ',' && m_s[m_i] != ')')
            throw TWktFault{m_i, "more than two coordinates a point: " + QuoteText(m_s.substr(m_i))};
        m_g.Points.push_back(p);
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
        // The end of the text is accepted here; the missing ")" is then reported by Ring's Expect.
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
        // Ten digits fit easily in 64 bits, so the sum cannot overflow before the range test, and
        // -2147483648 can be built as a positive number first. An eleventh digit does not end the
        // token and sends the point the long way.
        int64_t value = 0;
        while (at < m_s.size() && at - first < 10 && m_s[at] >= '0' && m_s[at] <= '9') value = value * 10 + (m_s[at++] - '0');
        if (at == first || (at < m_s.size() && !EndsToken(m_s[at]))) return false;
        if (negative) value = -value;
        if (value < INT32_MIN || value > INT32_MAX) return false;
        // The value and the position change on success only.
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
        // A token of number characters with at least one digit, such as "1.5" or "2e3", gets the
        // hint about real coordinates; "abc" does not.
        if (token.find_first_of("0123456789") != std::string_view::npos &&
            token.find_first_not_of("+-0123456789.eE") == std::string_view::npos)
            throw TWktFault{at, "coordinate not an integer: " + QuoteText(token) +
                                     " (--arithmetic double reads real coordinates)"};
        throw TWktFault{at, "not a coordinate: " + QuoteText(token)};
    }

    std::string_view m_s;
    size_t m_i = 0;
    TGeometry& m_g;
};

class TWktReader final : public TLineRecordReader {
public:
    TWktReader(int32_t input, TRecordSink& sink, int64_t firstLine)
        : TLineRecordReader(MaxWktLineLength, false, firstLine), m_input(input), m_sink(sink) {}

private:
    void ReadLine(const TLine& line) override {
        if (line.Blank()) return;
        std::string_view text = line.text;
        while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
        if (line.number == 1 && (SameWord(text, "WKT") || text == "\"WKT\"")) return;
        // Begin and End frame each line that is not skipped, good or bad: a fault is kept in the
        // record and does not stop the reading of later lines.
        TRecord& r = m_sink.Begin(m_input, line.number);
        if (line.tooLong) {
            r.Fail(TFault::Text, line.number, 0,
                   "line longer than " + std::to_string(MaxWktLineLength) + " bytes: " + QuoteText(text));
        } else {
            try {
                TWktParser(text, r.Geometry).Read();
            } catch (const TWktFault& f) {
                // The fault's position counts from 0 and the column from 1: with an indent of 2, a
                // fault at the first character is in column 3.
                r.Fail(TFault::Text, line.number, static_cast<int64_t>(line.indent + f.at + 1), f.what);
            }
        }
        m_sink.End();
    }

    int32_t m_input;
    TRecordSink& m_sink;
};

class TWktFormat final : public TRecordFormat {
public:
    std::unique_ptr<TRecordReader> Reader(int32_t input, TRecordSink& sink, int64_t firstLine) const override {
        return std::make_unique<TWktReader>(input, sink, firstLine);
    }
    TCut Cut() const override { return TCut::EveryLine; }
    // A line and its CR LF.
    size_t LongestPending() const override { return MaxWktLineLength + 2; }

    // A Null geometry writes nothing between Head and Tail, but the line break still comes, so the
    // record keeps its line.
    void Write(const TRecord& r, const TGeometry& g, TBytes& out) const override {
        out.Append(r.Head);
        if (g.Kind != TGeometryKind::Null) {
            const bool multi = g.Kind == TGeometryKind::MultiPolygon;
            out.Append(multi ? "MULTIPOLYGON(" : "POLYGON");
            const size_t parts = multi ? g.PartEnds.size() : 1;
            // Runs on from part to part, because PartEnds counts rings from the start of the
            // geometry. With PartEnds {2, 3} the first polygon takes rings 0 and 1, the second
            // ring 2.
            size_t ring = 0;
            for (size_t q = 0; q < parts; ++q) {
                out.Append(q > 0 ? ",(" : "(");
                const size_t rings = multi ? size_t(g.PartEnds[q]) : g.Paths();
                for (bool first = true; ring < rings; ++ring, first = false) {
                    out.Append(first ? "(" : ",(");
                    WriteRing(g.Path(ring), out);
                    out.Append(")");
                }
                out.Append(")");
            }
            if (multi) out.Append(")");
        }
        out.Append(r.Tail);
        out.Append("\n");
    }
    std::string_view Separator() const override { return {}; }

private:
    // "x y," a point, the first point's text again at the end.
    static void WriteRing(std::span<const TPoint> points, TBytes& out) {
        static constexpr TPointForm Form = {{' ', 0}, 1, {',', 0}, 1};
        // Room for one point more than the ring has: the first one is repeated.
        char* const start = out.Reserve((points.size() + 1) * LongestPointLine + 6);
        char* const p = FormatPointRun(points.data(), points.size(), start, Form);
        // The run ends with a comma, so the first point's text can follow it directly: "0 0,4 0,4
        // 4," has its first comma at 3, and copying those three characters to the end gives "0 0,4
        // 0,4 4,0 0".
        const size_t first = size_t(std::find(start, p, ',') - start);
        std::memmove(p, start, first);
        out.SetEnd(p + first);
    }
};

}  // namespace

std::unique_ptr<TRecordFormat> WktFormat() { return std::make_unique<TWktFormat>(); }

}  // namespace lumask
