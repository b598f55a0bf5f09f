// SPDX-License-Identifier: MIT
// GeoJSON: features read with their geometries and written back with only
// their coordinates and stale bounding boxes rewritten, every other byte as
// it came; members in any order; a table of bad documents with each one's
// message and place.
#include "geojson.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "table.h"

using namespace lumask;

namespace {

// The whole document smoothed: its head, each good feature rewritten with
// the separator before it, its tail; a bad one as "!offset: message".
std::string Smooth(std::string text, int32_t passes) {
    const size_t size = text.size();
    // The padding lies behind the document in the same buffer, so the true length is taken first
    // and the text is a copy that may grow.
    text.resize(size + JsonPadding());
    // Taken only after the resize, which may move the buffer, and cut to the old size so that the
    // padding is no part of the document. The text must not change from here on, as every later
    // piece is cut from this view.
    const std::string_view doc(text.data(), size);
    TGeoJsonReader reader;
    TJsonDocument document;
    TBytes out;
    std::string faults, fault;
    std::vector<double> scratch;
    TRealGeometry smoothed;
    bool first = true;
    size_t faultAt = 0;
    // The callback gets one feature at a time and appends to out and faults as it goes; a false
    // return means the document itself failed, with its place and message in faultAt and fault.
    const bool read = reader.Read(doc, [&](TJsonFeature& f) {
        // A bad feature leaves a fault line and no output. It also leaves first as it was, so a
        // good feature after a bad opening one gets no stray comma.
        if (f.Bad) {
            faults += "!" + std::to_string(f.FaultAt) + ": " + f.Fault + "\n";
            return;
        }
        // The separator is copied from the input, comma and blanks alike, so the layout between
        // features survives. The first feature written needs none: what stands before it comes
        // with the head.
        if (!first) out.Append(doc.substr(SeparatorBegin(doc, f.Begin), f.Begin - SeparatorBegin(doc, f.Begin)));
        first = false;
        // An empty string means success. A null geometry has nothing to smooth and counts as
        // success too, so its feature is still written.
        const std::string e = f.Null ? "" : SmoothReal(f.Geometry, passes, smoothed, scratch);
        if (!e.empty()) {
            // A smoothing error carries no offset of its own, so it is placed at the start of its
            // feature, unlike a reading fault, which has FaultAt.
            faults += "!" + std::to_string(f.Begin) + ": " + e + "\n";
            return;
        }
        WriteJsonFeature(doc.substr(f.Begin, f.End - f.Begin), f.Slots, smoothed, out);
    }, document, faultAt, fault);
    // A failed document gives its message alone, with no line break, and drops whatever was
    // gathered. Expected strings below that lack a closing \n are of this kind.
    if (!read) return "!" + std::to_string(faultAt) + ": " + fault;
    return faults + std::string(doc.substr(0, document.HeadEnd)) + std::string(out.View()) +
           std::string(doc.substr(document.TailBegin));
}

}  // namespace

// One pass puts points at a quarter and three quarters of each edge. From 0,0 to 8,0 and on to 8,8
// the corner 8,0 becomes 6,0 and 8,2, and z goes along: between 1 and 2 it is 1.75 at three
// quarters. A line keeps its two ends; a ring has its closing corner cut as well, so it starts and
// ends at 2,0 and its box shrinks from 0,0,8,8 to 2,0,8,6.
TEST(GeoJson, KeepsEverythingButCoordinates) {
    // Corners are small whole numbers, so the quarters are exact in a double and the texts can be
    // compared byte for byte. Rewritten coordinates lose blanks and spare digits, 1.0 becoming 1,
    // while 1.50 in the properties must stay.
    const TTable<const char*, const char*, const char*> rows = {
        {R"({"type":"Feature","id":"a1","geometry":{"type":"LineString","coordinates":[[0,0],[8,0],[8,8]]},"properties":{"name":"Río","n":1.50}})",
         R"({"type":"Feature","id":"a1","geometry":{"type":"LineString","coordinates":[[0,0],[6,0],[8,2],[8,8]]},"properties":{"name":"Río","n":1.50}})",
         "a feature: id and properties as they came, to their digits"},
        {R"({ "coordinates" : [ [ [0,0],[8,0],[8,8],[0,0] ] ] , "type" : "Polygon", "x-foreign": {"coordinates": 1} })",
         R"({ "coordinates" : [[[2,0],[6,0],[8,2],[8,6],[6,6],[2,2],[2,0]]] , "type" : "Polygon", "x-foreign": {"coordinates": 1} })",
         "a bare geometry, its coordinates before its type; a foreign member's own \"coordinates\" untouched"},
        {R"({"type":"FeatureCollection","features":[
  {"type":"Feature","geometry":null,"properties":{"k":1}},
  {"type":"Feature","geometry":{"type":"Point","coordinates":[1.0,2.0]},"properties":null}
],"name":"t"})",
         R"({"type":"FeatureCollection","features":[
  {"type":"Feature","geometry":null,"properties":{"k":1}},
  {"type":"Feature","geometry":{"type":"Point","coordinates":[1,2]},"properties":null}
],"name":"t"})",
         "a collection: a null geometry stays null, a point as it is"},
        {R"({"type":"Feature","bbox":[0,0,8,8],"geometry":{"type":"Polygon","bbox":[0,0,8,8],"coordinates":[[[0,0],[8,0],[8,8],[0,0]]]},"properties":{}})",
         R"({"type":"Feature","bbox":[2,0,8,6],"geometry":{"type":"Polygon","bbox":[2,0,8,6],"coordinates":[[[2,0],[6,0],[8,2],[8,6],[6,6],[2,2],[2,0]]]},"properties":{}})",
         "bboxes of the feature and of its geometry recomputed, the feature's before its geometry"},
        {R"({"type":"Feature","bbox":[1.0,2.0,1.0,2.0],"geometry":{"type":"Point","coordinates":[1,2]}})",
         R"({"type":"Feature","bbox":[1.0,2.0,1.0,2.0],"geometry":{"type":"Point","coordinates":[1,2]}})",
         "a bbox that still holds stays as it came"},
        {R"({"type":"GeometryCollection","geometries":[{"type":"MultiLineString","coordinates":[[[0,0,1],[8,0,2],[8,8,3]]]},{"type":"MultiPoint","coordinates":[[1,2,3]]}]})",
         R"({"type":"GeometryCollection","geometries":[{"type":"MultiLineString","coordinates":[[[0,0,1],[6,0,1.75],[8,2,2.25],[8,8,3]]]},{"type":"MultiPoint","coordinates":[[1,2,3]]}]})",
         "a collection member by member, z smoothed"},
        {R"({"type":"MultiPolygon","coordinates":[[[[0,0],[8,0],[8,8],[0,0]]],[]]})",
         R"({"type":"MultiPolygon","coordinates":[[[[2,0],[6,0],[8,2],[8,6],[6,6],[2,2],[2,0]]],[]]})",
         "an empty polygon of a multipolygon"},
        {R"({"type":"Polygon","coordinates":[[[0,0],[8,0],[8,8]],[[2,2],[6,2],[6,6],[2,2]]]})",
         R"({"type":"Polygon","coordinates":[[[2,0],[6,0],[8,2],[8,6],[6,6],[2,2],[2,0]],[[3,2],[5,2],[6,3],[6,5],[5,5],[3,3],[3,2]]]})",
         "a ring closed by its first point alone: the next ring's coordinates where they were"},
        {R"({"type":"Polygon","coordinates":[[[0,0,0],[8,0,0],[8,8,0],[0,0,0]],[[2,2,4],[6,2,4],[6,6,8]]]})",
         R"({"type":"Polygon","coordinates":[[[2,0,0],[6,0,0],[8,2,0],[8,6,0],[6,6,0],[2,2,0],[2,0,0]],[[3,2,4],[5,2,4],[6,3,5],[6,5,7],[5,5,7],[3,3,5],[3,2,4]]]})",
         "a hole not closed, with z: closed by its own first point, not the ring's before it"},
    };
    // Faults are part of the returned text, so an unexpected one shows up in the mismatch.
    for (const auto& [in, expected, guards] : rows) EXPECT_EQ(Smooth(in, 1), expected) << guards;
}

// Offsets count bytes from 0 at the start of the document. In the first row the coordinates'
// bracket is byte 30 and NaN byte 33. A position too short is told at its bracket, one too long at
// its fifth number, and a wrong nesting or a short ring at the outermost bracket of the
// coordinates.
TEST(GeoJson, BadDocuments) {
    // A ring's closing point is not counted as a corner, which is why two equal points are told as
    // one. A bare geometry or single Feature that is bad leaves just its fault line, as its head
    // and tail are empty.
    const TTable<const char*, const char*, const char*> rows = {
        {R"({"type":"Point","coordinates":[1,NaN]})", "!33: coordinate not a finite number: \"NaN\"\n", "NaN, which JSON has not"},
        {R"({"type":"Point","coordinates":[1,-Infinity]})", "!33: coordinate not a finite number: \"-Infinity\"\n", "an infinity"},
        {R"({"type":"Point","coordinates":[1,1e400]})", "!33: coordinate outside the double range: \"1e400\"\n", "beyond the double range"},
        {R"({"type":"Point","coordinates":[1,"2"]})", "!33: coordinate not a number: \"\\\"2\\\"\"\n", "a string"},
        {R"({"type":"Point","coordinates":[1]})", "!30: a position of fewer than two numbers\n", "one number"},
        {R"({"type":"Point","coordinates":[1,2,3,4,5]})", "!39: a position of more than four numbers\n", "five"},
        {R"({"type":"LineString","coordinates":[[1,2],[3,4,5]]})", "!42: a position of 3 numbers where the geometry has 2\n", "mixed"},
        {R"({"type":"Polygon","coordinates":[[1,2],[3,4]]})", "!32: coordinates nested 2 deep for a Polygon, which has 3\n", "too shallow"},
        {R"({"type":"Polygon","coordinates":[[[0,0],[0,0]]]})", "!32: a ring of fewer than two corners (1)\n"
         , "a ring of two"},
        {R"({"type":"Circle","coordinates":[1,2]})", "!8: not a GeoJSON geometry type: \"Circle\"\n", "an unknown type"},
        {R"({"type":"GeometryCollection","coordinates":[1,2],"geometries":[]})",
         "!43: a GeometryCollection with \"coordinates\"\n", "a collection's coordinates, its first slot"},
        {R"({"type":"Feature","properties":{}})", "!0: a Feature without a \"geometry\" member\n", "no geometry"},
        {R"({"type":"FeatureCollection","features":{}})", "!39: \"features\" not an array", "features not an array"},
        {R"([1,2])", "!0: not a GeoJSON object", "not an object"},
        {R"({"type":"Point","coordinates":[1,2])", "!0: not valid JSON (JSON document ended early in the middle of an object or array.)",
         "unbalanced"},
        {R"({"type":"FeatureCollection","features":[{"type":"Feature","geometry":{"type":"Point","coordinates":[1]}},{"type":"Feature","geometry":{"type":"Point","coordinates":[3,4]}}]})",
         "!99: a position of fewer than two numbers\n{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[3,4]}}]}",
         "a bad feature told; the reading goes on at the next"},
    };
    // The pass count does not matter to these rows: the faults come from reading, and the one
    // geometry that is written is a point, which smoothing leaves alone.
    for (const auto& [in, expected, guards] : rows) EXPECT_EQ(Smooth(in, 1), expected) << guards;
}
