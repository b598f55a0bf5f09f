// SPDX-License-Identifier: MIT
#include "realgeometry.h"

#include <algorithm>
#include <cmath>

#include "chaikin.h"
#include "lines.h"
#include "numbers.h"

namespace lumask {

// Holds a WKT geometry with double coordinates as flat lists, reads it from text, smooths it and
// writes it back. The parser appends shapes to Nodes parent first, each with the count of its
// members, rings or single path, while Coords and Paths grow in the same reading order. Smoothing
// works path by path and copies Nodes unchanged, because it alters the points of a path but never
// the number of paths. The writer can therefore rebuild the nesting by walking Nodes and Paths
// once with a cursor each. One dimension setting covers the whole geometry and gives the stride
// through Coords.
void TRealGeometry::Clear()
{
    SetDims(false, false);
    Nodes.clear();
    Paths.clear();
    // As TGeometry keeps its storage, but not that of a large geometry.
    if (Coords.capacity() > 16384)
        std::vector<double>().swap(Coords);
    Coords.clear();
}

// Returns an empty string on success, otherwise the reason, and then `out` holds only the paths
// done before the fault. `in` and `out` must be different objects, since `out` is cleared before
// `in` is read. A geometry without paths, such as POLYGON EMPTY, succeeds with its nodes alone.
std::string SmoothReal(const TRealGeometry& in, int32_t passes, TRealGeometry& out,
                       std::vector<double>& scratch)
{
    out.Clear();
    out.SetDims(in.HasZ, in.HasM);
    // The node counts stay right because every path of `in` gives exactly one path of `out`, in
    // the same order.
    out.Nodes = in.Nodes;
    const size_t dims = size_t(in.Dims);
    // Where a pass writes: its last pass lands at the end of out.Coords.
    std::vector<double> smoothed;
    for (size_t p = 0; p < in.Paths.size(); ++p) {
        const std::span<const double> path = in.Path(p);
        const int64_t n = int64_t(path.size() / dims);
        const TPathKind kind = in.Paths[p].Kind;
        if (kind == TPathKind::Line && n < 2)
            return "line of fewer than two points (" + std::to_string(n) + ")";
        // Points have no neighbours to be smoothed with, so they pass through as they are.
        if (kind == TPathKind::Points) {
            out.Coords.insert(out.Coords.end(), path.begin(), path.end());
        } else {
            if (kind == TPathKind::Ring)
                SmoothRing(path, in.Dims, passes, smoothed, scratch);
            else
                SmoothLine(path, in.Dims, passes, smoothed, scratch);
            // A difference of two coordinates near the ends of the range
            // can leave it.
            for (double v : smoothed)
                if (!std::isfinite(v))
                    return "smoothing leaves the double range";
            out.Coords.insert(out.Coords.end(), smoothed.begin(), smoothed.end());
        }
        out.EndPath(kind);
    }
    return {};
}

// Adds up the points of all paths after `passes`, without smoothing anything. INT64_MAX stands for
// any total that does not fit, so the caller gets a huge number rather than a wrapped one.
int64_t PointsAfter(const TRealGeometry& g, int32_t passes)
{
    int64_t points = 0;
    for (size_t p = 0; p < g.Paths.size(); ++p) {
        const int64_t n = g.Paths[p].End - g.PathBegin(p);
        const TPathKind kind = g.Paths[p].Kind;
        // A line of fewer than two points is told by SmoothReal.
        const int64_t after = kind == TPathKind::Ring               ? RingPointsAfter(n, passes, INT64_MAX)
                              : kind == TPathKind::Line && n >= 2 ? LinePointsAfter(n, passes, INT64_MAX)
                                                                  : n;
        // A negative count is taken as too large. The comparison subtracts instead of adding, so
        // that the test itself cannot overflow.
        if (after < 0 || after > INT64_MAX - points)
            return INT64_MAX;
        points += after;
    }
    return points;
}

// Finds the smallest and largest value of each dimension separately, z and m included. The points
// (1 5) and (3 2) give low (1 2) and high (3 5). Without coordinates it returns false and leaves
// both filled with zeros, which are then no extent.
bool Extent(const TRealGeometry& g, std::vector<double>& low, std::vector<double>& high)
{
    const size_t dims = size_t(g.Dims);
    low.assign(dims, 0);
    high.assign(dims, 0);
    if (g.Coords.empty())
        return false;
    for (size_t k = 0; k < dims; ++k)
        low[k] = high[k] = g.Coords[k];
    for (size_t i = dims; i < g.Coords.size(); i += dims)
        for (size_t k = 0; k < dims; ++k) {
            low[k] = std::min(low[k], g.Coords[i + k]);
            high[k] = std::max(high[k], g.Coords[i + k]);
        }
    return true;
}

namespace {

// Indexed by TShape's value: the parser casts an index to TShape and the writer goes the other
// way, so the order here and in the enum must agree. The parser's loop also has the length, 7,
// written out.
constexpr std::string_view ShapeNames[] = {"POINT",           "LINESTRING",   "POLYGON",           "MULTIPOINT",
                                           "MULTILINESTRING", "MULTIPOLYGON", "GEOMETRYCOLLECTION"};

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Line breaks are not blanks here, so a geometry has to stand on one line.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Compares without regard to ASCII case; `upper` must be in capitals. Clearing bit 0x20 turns "z"
// (0x7A) into "Z" (0x5A), and no character but the two cases of a letter can give that letter.
bool SameWord(std::string_view word, std::string_view upper)
{
    if (word.size() != upper.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i)
        if ((word[i] & ~0x20) != upper[i])
            return false;
    return true;
}

// A dimension tag: "Z", "M" or "ZM".
bool ReadTag(std::string_view word, bool& z, bool& m)
{
    z = SameWord(word, "Z") || SameWord(word, "ZM");
    m = SameWord(word, "M") || SameWord(word, "ZM");
    return z || m;
}

std::string DimsName(bool z, bool m)
{
    return std::string("XY") + (z ? "Z" : "") + (m ? "M" : "");
}

// Carries a fault from any depth of the parser straight to ReadRealWkt, which catches it, so the
// parsing methods need no error returns.
struct TFaultThrown {
    TTextFault fault;
};

// A recursive descent parser with one method for each level of the grammar and m_i as the only
// read position. Looking ahead means saving m_i, reading a word and putting m_i back if it was not
// the one wanted. It appends to `g`, which must be empty at the start.
class TRealWktParser {
public:
    TRealWktParser(std::string_view text, TRealGeometry& g) : m_s(text), m_g(g) {}

    void Read()
    {
        Geometry();
        SkipBlanks();
        if (m_i != m_s.size())
            Fail(m_i, "text after the geometry: " + QuoteText(m_s.substr(m_i)));
        m_g.SetDims(m_z, m_m);
    }

private:
    [[noreturn]] void Fail(size_t at, std::string what) { throw TFaultThrown{{at, std::move(what)}}; }

    void SkipBlanks()
    {
        while (m_i < m_s.size() && IsBlank(m_s[m_i]))
            ++m_i;
    }

    // Returns an empty view when no letter follows, having moved past the blanks only.
    std::string_view Word()
    {
        SkipBlanks();
        const size_t at = m_i;
        while (m_i < m_s.size() && IsLetter(m_s[m_i]))
            ++m_i;
        return m_s.substr(at, m_i - at);
    }

    bool Accept(char c)
    {
        SkipBlanks();
        if (m_i == m_s.size() || m_s[m_i] != c)
            return false;
        ++m_i;
        return true;
    }

    // Accept has already skipped the blanks when it fails, so m_i points at the offending
    // character for the message.
    void Expect(char c)
    {
        if (Accept(c))
            return;
        const std::string_view rest = m_s.substr(m_i);
        Fail(m_i, std::string("expected \"") + c + "\"" +
                      (rest.empty() ? ", found the line's end" : ": " + QuoteText(rest)));
    }

    // The dimensions a tag or the first point sets; every other must agree.
    void Dimensions(size_t at, bool z, bool m)
    {
        if (!m_known) {
            m_known = true;
            m_z = z;
            m_m = m;
            m_g.SetDims(z, m);
        } else if (z != m_z || m != m_m) {
            Fail(at, "mixed dimensions: " + DimsName(z, m) + " where the geometry has " + DimsName(m_z, m_m));
        }
    }

    // Returns an index rather than a reference, because nested members push further nodes and may
    // move the vector's storage. The count stays 0, which means EMPTY, until the caller sets it.
    size_t Node(TShape shape)
    {
        m_g.Nodes.push_back({shape, 0});
        return m_g.Nodes.size() - 1;
    }

    void Geometry()
    {
        const size_t at = (SkipBlanks(), m_i);
        std::string_view word = Word();
        // EWKT joins an M tag to the keyword ("POLYGONM").
        bool z = false, m = false, tagged = false;
        int shape = -1;
        // A keyword matches whole or with a tag joined to it: "POINTZM" is longer than "POINT" and
        // its rest, "ZM", reads as a tag.
        for (int k = 0; k < 7 && shape < 0; ++k) {
            const std::string_view name = ShapeNames[k];
            if (SameWord(word, name))
                shape = k;
            else if (word.size() > name.size() && SameWord(word.substr(0, name.size()), name) &&
                     ReadTag(word.substr(name.size()), z, m))
                shape = k, tagged = true;
        }
        if (shape < 0) {
            // The message quotes everything up to the parenthesis without trailing blanks, so
            // "CIRCLE (1 2)" is told as "CIRCLE".
            size_t end = m_i;
            while (end < m_s.size() && m_s[end] != '(')
                ++end;
            std::string_view type = m_s.substr(at, end - at);
            while (!type.empty() && IsBlank(type.back()))
                type.remove_suffix(1);
            Fail(at, "not a geometry type: " + QuoteText(type));
        }
        const size_t back = m_i;
        const size_t tagAt = (SkipBlanks(), m_i);
        const std::string_view next = Word();
        // `tagged` is tested first so that ReadTag cannot wipe the flags of a joined tag. A word
        // that is no tag, such as EMPTY, is put back for the next step.
        if (!tagged && ReadTag(next, z, m))
            tagged = true;
        else
            m_i = back;
        if (tagged)
            Dimensions(tagAt, z, m);
        const size_t emptyAt = (SkipBlanks(), m_i);
        // An empty shape gets a node with count 0 and no path. Without a tag it also leaves the
        // dimensions open for a later point to set.
        if (SameWord(Word(), "EMPTY")) {
            Node(TShape(shape));
            return;
        }
        m_i = emptyAt;
        Body(TShape(shape));
    }

    // Reads what follows the keyword. The node is pushed before its members so that parents
    // precede children, the order the writer relies on; its count is filled in once they are read.
    void Body(TShape shape)
    {
        const size_t node = Node(shape);
        switch (shape) {
        case TShape::Point:
            Expect('(');
            Point();
            Expect(')');
            m_g.EndPath(TPathKind::Points);
            m_g.Nodes[node].Count = 1;
            break;
        case TShape::LineString:
            Path(TPathKind::Line);
            m_g.Nodes[node].Count = 1;
            break;
        case TShape::Polygon: m_g.Nodes[node].Count = Rings(); break;
        default: {
            Expect('(');
            int32_t count = 0;
            do {
                ++count;
                Member(shape);
            } while (Accept(','));
            Expect(')');
            m_g.Nodes[node].Count = count;
        }
        }
    }

    int32_t Rings()
    {
        Expect('(');
        int32_t count = 0;
        do {
            ++count;
            Path(TPathKind::Ring);
        } while (Accept(','));
        Expect(')');
        return count;
    }

    // A member of a multi form or a collection, EMPTY in each.
    void Member(TShape shape)
    {
        // Only a collection's members carry keywords and tags of their own; those of the multi
        // forms have their shape fixed by the parent.
        if (shape == TShape::Collection)
            return Geometry();
        const TShape member = shape == TShape::MultiPoint        ? TShape::Point
                              : shape == TShape::MultiLineString ? TShape::LineString
                                                                 : TShape::Polygon;
        const size_t emptyAt = (SkipBlanks(), m_i);
        if (SameWord(Word(), "EMPTY")) {
            Node(member);
            return;
        }
        m_i = emptyAt;
        // MULTIPOINT's points may stand without parentheses.
        if (member == TShape::Point && !(m_i < m_s.size() && m_s[m_i] == '(')) {
            // "MULTIPOINT (1 2, 3 4)" thus gives the same nodes and paths as "MULTIPOINT ((1 2),
            // (3 4))".
            m_g.Nodes.push_back({TShape::Point, 1});
            Point();
            m_g.EndPath(TPathKind::Points);
            return;
        }
        Body(member);
    }

    void Path(TPathKind kind)
    {
        Expect('(');
        // Expect has just passed the parenthesis, so this is its position, where a fault of the
        // whole ring is told.
        const size_t at = m_i - 1;
        const size_t first = m_g.Coords.size();
        do
            Point();
        while (Accept(','));
        Expect(')');
        if (kind == TPathKind::Ring) {
            std::vector<double>& c = m_g.Coords;
            // Read only after the points, since the first of them may be what sets the dimensions.
            const size_t dims = size_t(m_g.Dims);
            const size_t n = (c.size() - first) / dims;
            // Closure is judged by x and y alone; ends that differ in z or m still count as
            // closed. "(0 0, 0 0)" is closed with one corner and is refused, while "(0 0, 4 0, 4
            // 4)" is open with three and is stored as four points.
            const bool closed = n >= 2 && c[first] == c[c.size() - dims] && c[first + 1] == c[c.size() - dims + 1];
            const size_t corners = closed ? n - 1 : n;
            if (corners < 2)
                Fail(at, "ring of fewer than two corners (" + std::to_string(corners) + ")");
            if (!closed)
                for (size_t k = 0; k < dims; ++k)
                    c.push_back(c[first + k]);
        }
        // Comes after the closing point is added, so that the point belongs to this path.
        m_g.EndPath(kind);
    }

    // Reads two to four numbers up to a comma, a closing parenthesis or the end of the text, and
    // leaves that character for the caller. The numbers wait in `v` until their count is checked,
    // so a refused point adds nothing to Coords.
    void Point()
    {
        SkipBlanks();
        const size_t at = m_i;
        double v[MaxDims];
        int n = 0;
        for (;;) {
            if (n == MaxDims)
                Fail(m_i, "more than four coordinates a point: " + QuoteText(m_s.substr(m_i)));
            v[n++] = Coordinate();
            const size_t gap = m_i;
            SkipBlanks();
            if (m_i == m_s.size() || m_s[m_i] == ',' || m_s[m_i] == ')')
                break;
            // Coordinate stops at a blank, a comma or a parenthesis, so only an opening
            // parenthesis straight after a number, as in "1(2", gets here.
            if (m_i == gap)
                Fail(m_i, "expected a blank between the coordinates: " + QuoteText(m_s.substr(m_i)));
        }
        if (n < 2)
            Fail(at, "point of one coordinate: " + QuoteText(m_s.substr(at, m_i - at)));
        if (!m_known) {
            // Three coordinates without a tag are x y z, as databases read them.
            Dimensions(at, n >= 3, n == 4);
        } else if (n != m_g.Dims) {
            Fail(at, "point of " + std::to_string(n) + " coordinates where the geometry has " +
                         std::to_string(m_g.Dims));
        }
        m_g.Coords.insert(m_g.Coords.end(), v, v + n);
    }

    static bool EndsToken(char c) { return IsBlank(c) || c == ',' || c == '(' || c == ')'; }

    // Takes everything up to a separator as one token, so that a malformed number is quoted whole
    // in the message.
    double Coordinate()
    {
        const size_t at = m_i;
        while (m_i < m_s.size() && !EndsToken(m_s[m_i]))
            ++m_i;
        const std::string_view token = m_s.substr(at, m_i - at);
        double v = 0;
        const TDoubleRead read = ReadDouble(token, v);
        if (read == TDoubleRead::Ok)
            return v;
        if (token.empty())
            Fail(at, "expected a coordinate" +
                         (at == m_s.size() ? std::string(", found the line's end") : ": " + QuoteText(m_s.substr(at))));
        Fail(at, DoubleReadText(read, token));
    }

    std::string_view m_s;
    size_t m_i = 0;
    TRealGeometry& m_g;
    bool m_known = false, m_z = false, m_m = false;
};

}  // namespace

// On false, `fault` holds the position in `text` and the message, and `g` may hold part of the
// geometry. On true, `fault` is not touched.
bool ReadRealWkt(std::string_view text, TRealGeometry& g, TTextFault& fault)
{
    g.Clear();
    try {
        TRealWktParser(text, g).Read();
        return true;
    } catch (const TFaultThrown& thrown) {
        fault = thrown.fault;
        return false;
    }
}

// Gives the length of a leading "SRID=<digits>;" or 0 if there is none: "SRID=4326;POINT (1 2)"
// gives 10. The digits are not checked for range, and blanks or a sign make it no prefix.
size_t SridPrefix(std::string_view text)
{
    if (text.size() < 5 || !SameWord(text.substr(0, 4), "SRID") || text[4] != '=')
        return 0;
    size_t i = 5;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    if (i == 5)
        return 0;
    return i < text.size() && text[i] == ';' ? i + 1 : 0;
}

namespace {

// Walks Nodes and Paths with a cursor each, in the order the parser filled them. Each node and
// each path must be taken exactly once, or everything after it is written from the wrong place.
class TRealWktWriter {
public:
    TRealWktWriter(const TRealGeometry& g, TBytes& out) : m_g(g), m_out(out) {}

    void Geometry()
    {
        const TShapeNode node = m_g.Nodes[m_node++];
        m_out.Append(ShapeNames[int(node.Shape)]);
        if (m_g.HasZ || m_g.HasM)
            m_out.Append(m_g.HasZ && m_g.HasM ? " ZM " : m_g.HasZ ? " Z " : " M ");
        // The tag strings end in a blank of their own, so one is added only without a tag: "POINT
        // EMPTY" and "POINT Z EMPTY".
        if (node.Count == 0) {
            if (!(m_g.HasZ || m_g.HasM))
                m_out.Append(' ');
            m_out.Append("EMPTY");
            return;
        }
        Body(node);
    }

private:
    void Body(const TShapeNode& node)
    {
        switch (node.Shape) {
        case TShape::Point:
        case TShape::LineString: Path(); break;
        case TShape::Polygon: Rings(node.Count); break;
        default:
            m_out.Append('(');
            for (int32_t k = 0; k < node.Count; ++k) {
                if (k > 0)
                    m_out.Append(',');
                if (node.Shape == TShape::Collection) {
                    Geometry();
                    continue;
                }
                // Members of the multi forms are written without a keyword, so their nodes are
                // taken here rather than by Geometry. An empty member must not call Path, as it
                // has none.
                const TShapeNode member = m_g.Nodes[m_node++];
                if (member.Count == 0)
                    m_out.Append("EMPTY");
                else if (member.Shape == TShape::Polygon)
                    Rings(member.Count);
                else
                    Path();
            }
            m_out.Append(')');
        }
    }

    void Rings(int32_t count)
    {
        m_out.Append('(');
        for (int32_t k = 0; k < count; ++k) {
            if (k > 0)
                m_out.Append(',');
            Path();
        }
        m_out.Append(')');
    }

    void Path()
    {
        const std::span<const double> c = m_g.Path(m_path++);
        const size_t dims = size_t(m_g.Dims);
        // The two extra bytes are for the parentheses. The text is written through the raw
        // pointer, and SetEnd then tells the buffer where it ends.
        char* to = m_out.Reserve(2 + PointsRoom(c.size()));
        *to++ = '(';
        to = WritePoints(to, c, dims, WktPoints);
        *to++ = ')';
        m_out.SetEnd(to);
    }

    const TRealGeometry& m_g;
    TBytes& m_out;
    size_t m_node = 0, m_path = 0;
};

}  // namespace

// Appends to `out`. `g` must have at least one node, as it does after ReadRealWkt returns true; a
// merely cleared geometry has none to start from.
void WriteRealWkt(const TRealGeometry& g, TBytes& out)
{
    TRealWktWriter(g, out).Geometry();
}

}  // namespace lumask
