// SPDX-License-Identifier: MIT
#include "geojson.h"

#include <algorithm>
#include <array>

#include <simdjson.h>

#include "chaikin.h"
#include "lines.h"
#include "numbers.h"

namespace lumask {

// TGeoJsonReader reuses one feature for a whole document, so each field has to be reset here; a
// Bad or Null left over would spoil the next feature.
void TJsonFeature::Clear()
{
    Begin = End = 0;
    Null = false;
    Geometry.Clear();
    Slots.clear();
    Bad = false;
    FaultAt = 0;
    Fault.clear();
}

// The parser may read this many bytes past the end of the text, so whoever holds the text given to
// Read must have that much memory allocated behind it.
size_t JsonPadding()
{
    return simdjson::SIMDJSON_PADDING;
}

struct TGeoJsonReader::TParser {
    simdjson::ondemand::parser parser;
};

TGeoJsonReader::TGeoJsonReader() : m_parser(std::make_unique<TParser>()) {}
// Defined here, where TParser is complete: the unique_ptr's deleter cannot be compiled where it is
// only declared.
TGeoJsonReader::~TGeoJsonReader() = default;

namespace {

namespace od = simdjson::ondemand;

// Positions count from the start of the document. Read catches the fault round a single feature,
// which becomes bad, or round the whole document, which is then refused.
struct TJsonFault {
    size_t at;
    std::string what;
};

bool IsJsonBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

struct TShapeName {
    std::string_view name;
    TShape shape;
    int depth;  // of its "coordinates" arrays; 0 for a collection
};
// Geometry keeps an index into this table as its type, with -1 for not seen. Names are compared
// exactly, capitals included.
constexpr std::array<TShapeName, 7> Shapes = {{
    {"Point", TShape::Point, 1},
    {"LineString", TShape::LineString, 2},
    {"Polygon", TShape::Polygon, 3},
    {"MultiPoint", TShape::MultiPoint, 2},
    {"MultiLineString", TShape::MultiLineString, 3},
    {"MultiPolygon", TShape::MultiPolygon, 4},
    {"GeometryCollection", TShape::Collection, 0},
}};

// One document's features, read in a single pass: members come in any
// order, so a geometry's coordinates are read before its type may be
// known, and put into its paths once the object has ended.
class TScan {
public:
    TScan(std::string_view text, od::document& doc, TJsonFeature& f) : m_text(text), m_doc(doc), m_f(f) {}

    // `p` must point into m_text. The parser works on the text in place, so its raw tokens and
    // locations do.
    size_t At(const char* p) const { return size_t(p - m_text.data()); }
    // Taken before the value is read, while the token still belongs to it; the callers note the
    // position first and use it for faults found later.
    size_t At(od::value& v) { return At(v.raw_json_token().data()); }

    // Where the value just read ends: before the next token and the blanks
    // in front of it.
    size_t EndHere()
    {
        // Correct only once the value has been read to its end. After `[1,2] , "x"` the next token
        // is the comma, and stepping back over the blank gives the position just past "]". With no
        // token left, the search starts from the text's end.
        const char* next = nullptr;
        size_t end = m_text.size();
        if (m_doc.current_location().get(next) == simdjson::SUCCESS)
            end = At(next);
        while (end > 0 && IsJsonBlank(m_text[end - 1]))
            --end;
        return end;
    }

    [[noreturn]] static void Fail(size_t at, std::string what) { throw TJsonFault{at, std::move(what)}; }

    std::string_view Token(od::value& v)
    {
        // A raw token runs up to the next one, blanks included; without the trim they would show
        // up in messages.
        std::string_view t = v.raw_json_token();
        while (!t.empty() && IsJsonBlank(t.back()))
            t.remove_suffix(1);
        return t;
    }

    // A Feature object, its "type" already known or not.
    void Feature(od::object object, size_t begin)
    {
        // Set before any member is read, because the slots' positions are counted from it.
        m_f.Begin = begin;
        bool geometry = false;
        // Kept as an index, since Slots may grow and move while the geometry is read.
        int bbox = -1;
        // Keys compared as they stand, unescaped only where they hold an
        // escape: a document's keys are not copied.
        for (auto field : object) {
            const od::raw_json_string key = field.key();
            od::value v = field.value();
            if (key == "geometry") {
                geometry = true;
                if (v.is_null())
                    m_f.Null = true;
                else
                    Geometry(v);
            } else if (key == "bbox") {
                bbox = int(m_f.Slots.size());
                Bbox(v);
            }
        }
        if (!geometry)
            Fail(begin, "a Feature without a \"geometry\" member");
        // Done after the loop because "bbox" may stand before "geometry", when no path exists yet.
        // PathBegin stays 0, so the box covers all the feature's paths; a null geometry leaves the
        // range empty.
        if (bbox >= 0)
            m_f.Slots[size_t(bbox)].PathEnd = int32_t(m_f.Geometry.Paths.size());
        m_f.End = EndHere();
    }

    // A geometry object (the node it makes, and its members after it).
    void Geometry(od::value& v)
    {
        const size_t at = At(v);
        od::object object;
        if (v.get_object().get(object) != simdjson::SUCCESS)
            Fail(at, "geometry not an object: " + QuoteText(Token(v)));
        TRealGeometry& g = m_f.Geometry;
        // The node is added before its members, so a parent comes before its children in Nodes,
        // the order TJsonWriter walks. It is reached by index from here on, as members may make
        // the vector move. Its shape is a placeholder until the type is known.
        const size_t node = g.Nodes.size();
        g.Nodes.push_back({TShape::Collection, 0});
        const int32_t pathBegin = int32_t(g.Paths.size());
        int type = -1, bbox = -1, coordinatesSlot = -1;
        bool members = false;
        size_t coordinatesAt = 0;
        TNested nested;
        for (auto field : object) {
            const od::raw_json_string key = field.key();
            od::value member = field.value();
            if (key == "type") {
                const size_t typeAt = At(member);
                std::string_view name;
                if (member.get_string().get(name) != simdjson::SUCCESS)
                    Fail(typeAt, "geometry \"type\" not a string: " + QuoteText(Token(member)));
                for (size_t k = 0; k < Shapes.size(); ++k)
                    if (Shapes[k].name == name)
                        type = int(k);
                if (type < 0)
                    Fail(typeAt, "not a GeoJSON geometry type: " + QuoteText(name));
            } else if (key == "coordinates") {
                coordinatesAt = At(member);
                coordinatesSlot = int(m_f.Slots.size());
                // Added before the coordinates are read, with its end filled in afterwards. Slots
                // thus stand in document order, which WriteJsonFeature needs to copy the text
                // between them.
                m_f.Slots.push_back({coordinatesAt - m_f.Begin, 0, false, int32_t(node), 0, 0, {}});
                nested.start = g.Coords.size();
                nested.depth = Nested(member, 0, nested);
                m_f.Slots[size_t(coordinatesSlot)].End = EndHere() - m_f.Begin;
            } else if (key == "geometries") {
                members = true;
                const size_t membersAt = At(member);
                od::array array;
                if (member.get_array().get(array) != simdjson::SUCCESS)
                    Fail(membersAt, "\"geometries\" not an array");
                for (od::value m : array) {
                    // Counted through the index each time, as the recursive call adds nodes.
                    ++g.Nodes[node].Count;
                    Geometry(m);
                }
            } else if (key == "bbox") {
                bbox = int(m_f.Slots.size());
                Bbox(member);
            }
        }
        if (type < 0)
            Fail(at, "a geometry without a \"type\"");
        // Only now are all members seen, so what the type demands can be checked whatever order
        // they came in.
        const TShapeName& shape = Shapes[size_t(type)];
        g.Nodes[node].Shape = shape.shape;
        if (shape.shape == TShape::Collection) {
            if (coordinatesSlot >= 0)
                Fail(coordinatesAt, "a GeometryCollection with \"coordinates\"");
            if (!members)
                Fail(at, "a GeometryCollection without \"geometries\"");
        } else {
            if (coordinatesSlot < 0)
                Fail(at, "a " + std::string(shape.name) + " without \"coordinates\"");
            // Has to come before Build, which takes every coordinate from nested.start to the end
            // as this geometry's own; those of members would be mixed in.
            if (members)
                Fail(at, "a " + std::string(shape.name) + " with \"geometries\"");
            Build(node, shape, nested, coordinatesAt);
        }
        // The range is limited to the paths this object added, so the bbox of a geometry inside a
        // collection does not cover its neighbours.
        if (bbox >= 0) {
            m_f.Slots[size_t(bbox)].PathBegin = pathBegin;
            m_f.Slots[size_t(bbox)].PathEnd = int32_t(g.Paths.size());
        }
    }

private:
    // A "coordinates" value as read: the count of each array level by
    // level in document order, the positions appended to the geometry's
    // coordinates from `start` on.
    struct TNested {
        size_t start = 0;
        int depth = 0;  // 1: a position; 0: an empty array
        // For the polygon [[[0,0],[4,0],[4,4]]], counts[0] is {1} ring, counts[1] is {3} positions
        // and counts[2] is {2,2,2} numbers; the depth is 3.
        std::array<std::vector<int32_t>, 4> counts;
        struct TEmpty {
            int level;
            size_t at;
        };
        std::vector<TEmpty> empties;  // the empty arrays below the top
    };

    // Returns the depth of the array: 1 for a position, one more for each level round it, 0 where
    // nothing but empty arrays was found. Positions go straight to the geometry's coordinates as a
    // flat run, and the counts let Build divide them again.
    int Nested(od::value& v, int level, TNested& nested)
    {
        const size_t at = At(v);
        od::array array;
        if (v.get_array().get(array) != simdjson::SUCCESS)
            Fail(at, "coordinates not an array: " + QuoteText(Token(v)));
        std::vector<int32_t>& counts = nested.counts[size_t(level)];
        // The entry is made before the elements are read and found again by index, as arrays at
        // the same level are counted one after another.
        const size_t index = counts.size();
        counts.push_back(0);
        int depth = 0;
        double position[MaxDims];
        int numbers = 0;
        for (od::value e : array) {
            const size_t elementAt = At(e);
            od::json_type type = od::json_type::null;
            // A value whose type cannot be told is handled like null, and so ends in the message
            // for what is not a number.
            if (e.type().get(type) != simdjson::SUCCESS)
                type = od::json_type::null;
            int d = 0;
            if (type == od::json_type::number) {
                d = 1;
                // Tested before the store, as `position` has room for MaxDims numbers only.
                if (numbers == MaxDims)
                    Fail(elementAt, "a position of more than four numbers");
                position[numbers++] = Number(e, elementAt);
            } else if (type == od::json_type::array) {
                // Levels run from 0 to 3, the position arrays of a MultiPolygon being at 3; one
                // more would index past the end of `counts`.
                if (level == 3)
                    Fail(elementAt, "coordinates nested more than four deep");
                // An empty array fits any depth: only an empty member of a
                // multi form may be one (Build tells the others).
                d = Nested(e, level + 1, nested);
                // An empty member takes over the depth found so far, so it agrees with its
                // neighbours. In [[],[1,2]] the first leaves the depth at 0 and the second makes
                // it 2.
                d = d == 0 ? depth : d + 1;
            } else {
                // JSON has no NaN or infinity: a writer that puts them in
                // as words made the text invalid, and they are told as
                // such.
                const std::string_view token = Token(e);
                double ignored = 0;
                if (ReadDouble(token, ignored) == TDoubleRead::NotFinite)
                    Fail(elementAt, DoubleReadText(TDoubleRead::NotFinite, token));
                Fail(elementAt, "coordinate not a number: " + QuoteText(token));
            }
            // Catches numbers mixed with arrays, as in [1,[2,3]], where the depth would go from 1
            // to 2.
            if (depth != 0 && d != 0 && d != depth)
                Fail(elementAt, "coordinates nested unevenly");
            depth = d;
            ++counts[index];
        }
        // The top array is left out: when empty it stands for an empty geometry, which Build
        // accepts.
        if (depth == 0 && level > 0)
            nested.empties.push_back({level, at});
        if (depth == 1) {
            if (numbers < 2)
                Fail(at, "a position of fewer than two numbers");
            TRealGeometry& g = m_f.Geometry;
            // The first position read fixes the number of dimensions for the whole feature, across
            // the members of a collection too, since all its coordinates share one array with one
            // stride.
            if (m_dims == 0) {
                m_dims = numbers;
                g.SetDims(numbers >= 3, numbers == 4);
            } else if (numbers != m_dims) {
                Fail(at, "a position of " + std::to_string(numbers) + " numbers where the geometry has " +
                             std::to_string(m_dims));
            }
            g.Coords.insert(g.Coords.end(), position, position + numbers);
        }
        return depth;
    }

    double Number(od::value& e, size_t at)
    {
        double d = 0;
        if (e.get_double().get(d) == simdjson::SUCCESS)
            return d;
        // The parser refuses a number beyond the double range as it refuses
        // a malformed one: ReadDouble tells which.
        const std::string_view token = Token(e);
        // A token that ReadDouble takes though the parser refused it is still not a JSON number,
        // and is reported as NotANumber.
        const TDoubleRead read = ReadDouble(token, d);
        Fail(at, DoubleReadText(read == TDoubleRead::Ok ? TDoubleRead::NotANumber : read, token));
    }

    void Bbox(od::value& v)
    {
        const size_t at = At(v);
        // The path range is left at 0 here; Feature or Geometry sets it once all paths are known.
        // The old numbers are kept for WriteBbox to compare with.
        TJsonSlot slot{at - m_f.Begin, 0, true, 0, 0, 0, {}};
        od::array array;
        if (v.get_array().get(array) != simdjson::SUCCESS)
            Fail(at, "\"bbox\" not an array");
        for (od::value e : array)
            slot.Old.push_back(Number(e, At(e)));
        slot.End = EndHere() - m_f.Begin;
        m_f.Slots.push_back(std::move(slot));
    }

    // The geometry's paths from its coordinates, now that its type is known.
    void Build(size_t node, const TShapeName& shape, const TNested& nested, size_t at)
    {
        TRealGeometry& g = m_f.Geometry;
        const auto& counts = nested.counts;
        // The node's Count stays 0, which the writer turns back into "[]".
        if (counts[0][0] == 0)
            return;  // an empty geometry: no paths, no members
        if (nested.depth != shape.depth)
            Fail(at, "coordinates nested " + std::to_string(nested.depth) + " deep for a " + std::string(shape.name) +
                         ", which has " + std::to_string(shape.depth));
        const bool multi = shape.shape == TShape::MultiPoint || shape.shape == TShape::MultiLineString ||
                           shape.shape == TShape::MultiPolygon;
        // An empty member of a multi form stays as a node without paths. An empty ring, or an
        // empty position in a LineString, is refused here, and the code below counts on that.
        for (const auto& empty : nested.empties)
            if (!(multi && empty.level == 1))
                Fail(empty.at, "an empty array inside coordinates");
        const size_t dims = size_t(g.Dims);
        // The positions are moved out and put back path by path, because closing a ring adds one:
        // done in place, it would overwrite positions not yet taken.
        std::vector<double> positions(g.Coords.begin() + ptrdiff_t(nested.start), g.Coords.end());
        g.Coords.resize(nested.start);
        size_t next = 0;  // the next position to take
        auto take = [&](int32_t n, TPathKind kind) {
            const size_t first = g.Coords.size();
            g.Coords.insert(g.Coords.end(), positions.begin() + ptrdiff_t(next * dims),
                            positions.begin() + ptrdiff_t((next + size_t(n)) * dims));
            next += size_t(n);
            if (kind == TPathKind::Ring) {
                // A ring has at least one position here, empty ones having been refused above;
                // with none, this would point before the ring.
                const size_t last = g.Coords.size() - dims;
                // Only the first two numbers decide whether a ring is closed. A last position that
                // differs from the first in its third or fourth number is kept as it came.
                const bool closed = n >= 2 && g.Coords[first] == g.Coords[last] && g.Coords[first + 1] == g.Coords[last + 1];
                // Corners are counted without the closing position: [[0,0],[0,0]] has n = 2, is
                // closed and so has one corner, too few.
                if (n - int{closed} < 2)
                    Fail(at, "a ring of fewer than two corners (" + std::to_string(n - int{closed}) + ")");
                // Every ring is stored closed, so three open corners become four positions, and
                // the writer adds none.
                if (!closed)
                    for (size_t k = 0; k < dims; ++k)
                        g.Coords.push_back(g.Coords[first + k]);
            }
            g.EndPath(kind);
        };
        // A Point, LineString or Polygon node counts its paths, a multi form its members.
        // TJsonWriter finds a node's first path by adding up the former, so the counts must match
        // the calls of `take`.
        switch (shape.shape) {
        case TShape::Point:
            take(1, TPathKind::Points);
            g.Nodes[node].Count = 1;
            break;
        case TShape::LineString:
            take(counts[0][0], TPathKind::Line);
            g.Nodes[node].Count = 1;
            break;
        case TShape::MultiPoint:
            for (int32_t k = 0; k < counts[0][0]; ++k) {
                const bool empty = counts[1][size_t(k)] == 0;
                g.Nodes.push_back({TShape::Point, empty ? 0 : 1});
                if (!empty)
                    take(1, TPathKind::Points);
            }
            g.Nodes[node].Count = counts[0][0];
            break;
        case TShape::Polygon:
            for (int32_t k = 0; k < counts[0][0]; ++k)
                take(counts[1][size_t(k)], TPathKind::Ring);
            g.Nodes[node].Count = counts[0][0];
            break;
        case TShape::MultiLineString:
            for (int32_t k = 0; k < counts[0][0]; ++k) {
                const bool empty = counts[1][size_t(k)] == 0;
                g.Nodes.push_back({TShape::LineString, empty ? 0 : 1});
                if (!empty)
                    take(counts[1][size_t(k)], TPathKind::Line);
            }
            g.Nodes[node].Count = counts[0][0];
            break;
        default: {
            // Runs on over all polygons, since counts[2] lists the rings of the whole geometry in
            // a row. With two polygons of 2 and 1 rings, the second one's ring is entry 2.
            size_t ring = 0;
            for (int32_t k = 0; k < counts[0][0]; ++k) {
                const int32_t rings = counts[1][size_t(k)];
                g.Nodes.push_back({TShape::Polygon, rings});
                for (int32_t r = 0; r < rings; ++r)
                    take(counts[2][ring++], TPathKind::Ring);
            }
            g.Nodes[node].Count = counts[0][0];
        }
        }
    }

    std::string_view m_text;
    od::document& m_doc;
    TJsonFeature& m_f;
    // 0 until the first position is read. Read makes a new TScan for each feature, so features of
    // one collection may differ in dimensions.
    int m_dims = 0;
};

std::string JsonError(simdjson::error_code error)
{
    return std::string("not valid JSON (") + simdjson::error_message(error) + ")";
}

}  // namespace

// Returns false for a fault of the document as a whole. A bad feature is still handed to
// `feature`, with Bad set, and the reading goes on. Broken JSON found midway also gives false,
// after earlier features have been handed over. The callback gets the same object each time, so it
// must take what it needs before it returns.
bool TGeoJsonReader::Read(std::string_view text, const std::function<void(TJsonFeature&)>& feature,
                          TJsonDocument& document, size_t& faultAt, std::string& fault)
{
    document = TJsonDocument{};
    od::document doc;
    auto at = [&](const char* p) { return size_t(p - text.data()); };
    auto location = [&]() -> size_t {
        const char* p = nullptr;
        return doc.current_location().get(p) == simdjson::SUCCESS ? at(p) : text.size();
    };
    auto fail = [&](TJsonFeature& f, const TJsonFault& bad) {
        f.Bad = true;
        f.FaultAt = bad.at;
        f.Fault = bad.what;
    };
    try {
        const simdjson::error_code error =
            m_parser->parser.iterate(text.data(), text.size(), text.size() + JsonPadding()).get(doc);
        if (error != simdjson::SUCCESS)
            throw TJsonFault{0, JsonError(error)};
        od::object top;
        // A wrong type means that the document is JSON of another kind; other errors mean that it
        // could not be parsed, and get the parser's own message.
        const simdjson::error_code notObject = doc.get_object().get(top);
        if (notObject == simdjson::INCORRECT_TYPE)
            throw TJsonFault{location(), "not a GeoJSON object"};
        if (notObject != simdjson::SUCCESS)
            throw TJsonFault{location(), JsonError(notObject)};
        std::string_view type;
        // A first pass looks only for "type", which may stand behind the other members, yet
        // decides how they are read. The parser only moves forward, hence the rewind before the
        // second pass.
        for (auto field : top) {
            if (!(od::raw_json_string(field.key()) == "type"))
                continue;
            od::value v = field.value();
            if (v.get_string().get(type) != simdjson::SUCCESS)
                throw TJsonFault{at(v.raw_json_token().data()), "\"type\" not a string"};
            break;
        }
        doc.rewind();
        document.Collection = type == "FeatureCollection";
        if (!document.Collection) {
            m_feature.Clear();
            // After the rewind this is the first token, so blanks in front of it belong to the
            // head.
            m_feature.Begin = location();
            TScan scan(text, doc, m_feature);
            try {
                if (type == "Feature") {
                    scan.Feature(doc.get_object(), m_feature.Begin);
                } else {
                    // Any other type, or none, is taken for a bare geometry; Geometry then reports
                    // a name it does not know.
                    od::value v = doc.get_value();
                    scan.Geometry(v);
                    m_feature.End = scan.EndHere();
                }
            } catch (const TJsonFault& bad) {
                fail(m_feature, bad);
            }
            document.HeadEnd = m_feature.Begin;
            // A bad feature may have no end, so nothing is left for the tail.
            document.TailBegin = m_feature.Bad ? text.size() : m_feature.End;
            feature(m_feature);
            return true;
        }
        bool features = false;
        for (auto field : doc.get_object()) {
            const od::raw_json_string key = field.key();
            od::value v = field.value();
            const size_t valueAt = at(v.raw_json_token().data());
            if (key == "bbox") {
                // Over every feature: the caller fills it in.
                document.HasBbox = true;
                // Counted from the start of the document, unlike the slots of a feature, which
                // count from the feature's Begin.
                document.Bbox.Begin = valueAt;
                document.Bbox.Bbox = true;
                od::array array;
                if (v.get_array().get(array) != simdjson::SUCCESS)
                    throw TJsonFault{valueAt, "\"bbox\" not an array"};
                for (od::value e : array) {
                    double d = 0;
                    if (e.get_double().get(d) != simdjson::SUCCESS)
                        throw TJsonFault{at(e.raw_json_token().data()), "\"bbox\" not of numbers"};
                    document.Bbox.Old.push_back(d);
                }
                const char* next = nullptr;
                size_t end = doc.current_location().get(next) == simdjson::SUCCESS ? at(next) : text.size();
                while (end > 0 && IsJsonBlank(text[end - 1]))
                    --end;
                document.Bbox.End = end;
                continue;
            }
            // Other members need no reading: they lie in the head or the tail, which are kept as
            // text.
            if (key != "features")
                continue;
            // HeadEnd and TailBegin can describe one array only.
            if (features)
                throw TJsonFault{valueAt, "a second \"features\""};
            features = true;
            od::array array;
            if (v.get_array().get(array) != simdjson::SUCCESS)
                throw TJsonFault{valueAt, "\"features\" not an array"};
            // For an empty array head and tail meet just past the "[", so `"features":[]` is put
            // together again unchanged. With a first feature, the head is extended to where it
            // begins.
            document.HeadEnd = valueAt + 1;
            size_t lastEnd = valueAt + 1;
            bool first = true;
            for (od::value f : array) {
                m_feature.Clear();
                const size_t begin = at(f.raw_json_token().data());
                if (first)
                    document.HeadEnd = begin;
                first = false;
                TScan scan(text, doc, m_feature);
                try {
                    od::object object;
                    if (f.get_object().get(object) != simdjson::SUCCESS)
                        throw TJsonFault{begin, "a feature not an object"};
                    scan.Feature(object, begin);
                    lastEnd = m_feature.End;
                } catch (const TJsonFault& bad) {
                    // The array's next element is found past what is left
                    // of this one, wherever the fault stopped its reading.
                    fail(m_feature, bad);
                    // Leaves an empty span, so no part of the bad feature's text is taken for a
                    // record.
                    m_feature.Begin = m_feature.End = begin;
                    // Marks that the last feature was bad and its end unknown; a good feature
                    // after it sets a real end again.
                    lastEnd = SIZE_MAX;
                }
                feature(m_feature);
            }
            // After the array's "]": the tail starts after the last good
            // feature, or at the "]" where the last one was bad.
            size_t close = location();
            while (close > 0 && text[close - 1] != ']')
                --close;
            document.TailBegin = lastEnd == SIZE_MAX ? close - 1 : lastEnd;
        }
        // Can only be told after the loop, as "features" may be the last member.
        if (!features)
            throw TJsonFault{0, "a FeatureCollection without \"features\""};
        return true;
    } catch (const TJsonFault& bad) {
        faultAt = bad.at;
        fault = bad.what;
        return false;
    } catch (const simdjson::simdjson_error& e) {
        // Covers the parser's errors thrown while iterating, also those inside a feature, which
        // the handlers for TJsonFault let through.
        faultAt = location();
        fault = JsonError(e.error());
        return false;
    }
}

namespace {

// Walks nodes and paths side by side: m_node and m_path are the next of each to be used, and every
// path written or skipped must move m_path on by one, or all later coordinates come from the wrong
// path.
class TJsonWriter {
public:
    TJsonWriter(const TRealGeometry& g, TBytes& out) : m_g(g), m_out(out) {}

    // The coordinates of node `node` and its members; paths before it are
    // counted to find its first.
    void Coordinates(int32_t node)
    {
        // Each call counts again from the first node, so slots can be written independently of one
        // another.
        m_node = 0;
        m_path = 0;
        while (m_node < size_t(node))
            SkipNode();
        const TShapeNode n = m_g.Nodes[m_node++];
        Value(n);
    }

private:
    void SkipNode()
    {
        const TShapeNode n = m_g.Nodes[m_node++];
        switch (n.Shape) {
        case TShape::Point:
        case TShape::LineString:
        // These nodes own as many paths as their Count says. A multi form or a collection owns
        // none itself; its members follow as nodes and are skipped in turn.
        case TShape::Polygon: m_path += size_t(n.Count); break;
        default: break;  // members are nodes of their own
        }
    }

    void Value(const TShapeNode& n)
    {
        // Must come before the switch: an empty node has no path, and taking one would use up the
        // next node's.
        if (n.Count == 0) {
            m_out.Append("[]");
            return;
        }
        switch (n.Shape) {
        case TShape::Point: Position(m_g.Path(m_path++)); break;
        case TShape::LineString: Path(); break;
        case TShape::Polygon: Rings(n.Count); break;
        // The multi forms. A collection does not get here, as one with coordinates was refused
        // when read and so has no slot.
        default:
            m_out.Append('[');
            for (int32_t k = 0; k < n.Count; ++k) {
                if (k > 0)
                    m_out.Append(',');
                const TShapeNode member = m_g.Nodes[m_node++];
                if (member.Count == 0)
                    m_out.Append("[]");
                else if (member.Shape == TShape::Point)
                    Position(m_g.Path(m_path++));
                else if (member.Shape == TShape::LineString)
                    Path();
                else
                    Rings(member.Count);
            }
            m_out.Append(']');
        }
    }

    void Rings(int32_t count)
    {
        m_out.Append('[');
        for (int32_t k = 0; k < count; ++k) {
            if (k > 0)
                m_out.Append(',');
            Path();
        }
        m_out.Append(']');
    }

    void Position(std::span<const double> c)
    {
        m_out.Append('[');
        for (size_t k = 0; k < c.size(); ++k) {
            if (k > 0)
                m_out.Append(',');
            m_out.SetEnd(WriteDouble(m_out.Reserve(DoubleRoom), c[k]));
        }
        m_out.Append(']');
    }

    void Path()
    {
        const std::span<const double> c = m_g.Path(m_path++);
        const size_t dims = size_t(m_g.Dims);
        // Two bytes for the brackets, and room for all the path's numbers, so the points can be
        // written without further checks.
        char* to = m_out.Reserve(2 + PointsRoom(c.size()));
        *to++ = '[';
        to = WritePoints(to, c, dims, JsonPoints);
        *to++ = ']';
        m_out.SetEnd(to);
    }

    const TRealGeometry& m_g;
    TBytes& m_out;
    size_t m_node = 0, m_path = 0;
};

void WriteBbox(std::string_view old, const TJsonSlot& slot, const TRealGeometry& g, TBytes& out)
{
    // A box lists its low corner and then its high one: four numbers are two dimensions, six are
    // three. A box of another size, or of more dimensions than the geometry has, is left as it
    // was.
    const size_t dims = slot.Old.size() / 2;
    std::vector<double> low(dims), high(dims);
    bool any = false;
    if ((slot.Old.size() == 4 || slot.Old.size() == 6) && dims <= size_t(g.Dims)) {
        for (int32_t p = slot.PathBegin; p < slot.PathEnd; ++p) {
            const std::span<const double> c = g.Path(size_t(p));
            // `any` turns true only after the first position is done, so that position sets all
            // the limits and later ones widen them. Positions (0,0) and (4,2) give [0,0,4,2].
            for (size_t i = 0; i < c.size(); i += size_t(g.Dims), any = true)
                for (size_t k = 0; k < dims; ++k) {
                    low[k] = any ? std::min(low[k], c[i + k]) : c[i + k];
                    high[k] = any ? std::max(high[k], c[i + k]) : c[i + k];
                }
        }
    }
    std::vector<double> fresh(low);
    fresh.insert(fresh.end(), high.begin(), high.end());
    // Without coordinates there is nothing to compute. Where the numbers are unchanged the old
    // text is copied, so that "1.0" is not rewritten in another form.
    if (!any || fresh == slot.Old) {
        out.Append(old);
        return;
    }
    out.Append('[');
    for (size_t k = 0; k < fresh.size(); ++k) {
        if (k > 0)
            out.Append(',');
        out.SetEnd(WriteDouble(out.Reserve(DoubleRoom), fresh[k]));
    }
    out.Append(']');
}

}  // namespace

// Finds the comma in front of an element, over any blanks between them: in "{} , {" with `begin` 5
// the answer is 3. Without a comma, as before a first element, it is `begin` itself.
size_t SeparatorBegin(std::string_view text, size_t begin)
{
    size_t at = begin;
    while (at > 0 && IsJsonBlank(text[at - 1]))
        --at;
    return at > 0 && text[at - 1] == ',' ? at - 1 : begin;
}

// `text` is the feature's own text, from its Begin on, as slot positions count from there. The
// slots must be in document order and must not overlap; without any, the text is copied whole.
void WriteJsonFeature(std::string_view text, std::span<const TJsonSlot> slots, const TRealGeometry& smoothed,
                      TBytes& out)
{
    size_t at = 0;
    for (const TJsonSlot& slot : slots) {
        out.Append(text.substr(at, slot.Begin - at));
        if (slot.Bbox)
            WriteBbox(text.substr(slot.Begin, slot.End - slot.Begin), slot, smoothed, out);
        else
            TJsonWriter(smoothed, out).Coordinates(slot.Node);
        // The old value's text is passed over, and copying resumes right behind it.
        at = slot.End;
    }
    out.Append(text.substr(at));
}

}  // namespace lumask
