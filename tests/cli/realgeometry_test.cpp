// SPDX-License-Identifier: MIT
// Geometries with real coordinates: WKT read in its forms and written back
// as databases write it, the smoothing of each type, and a table of bad
// texts with each one's message and place.
#include "realgeometry.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "table.h"

using namespace lumask;

namespace {

// The result comes back as one string whichever step ends the work: the reader's fault with its
// place, SmoothReal's message as it is, or the smoothed geometry written as WKT. One expected
// string a row then serves good and bad texts alike, and the words "fault at" tell a refusal by
// the reader from one by the smoother.
std::string RoundTrip(std::string_view text, int32_t passes) {
    TRealGeometry g, s;
    TTextFault fault;
    if (!ReadRealWkt(text, g, fault)) return "fault at " + std::to_string(fault.At) + ": " + fault.What;
    std::vector<double> scratch;
    const std::string error = SmoothReal(g, passes, s, scratch);
    if (!error.empty()) return error;
    TBytes out;
    WriteRealWkt(s, out);
    return std::string(out.View());
}

}  // namespace

TEST(RealWkt, ReadsAndWritesEveryType) {
    // Each pass puts two points on an edge, a quarter and three quarters along: 0 0 to 8 0 gives 2
    // 0 and 6 0. A ring is written with its first new point again at the end, so three corners at
    // two passes come to 12 points and the closing one. A line keeps its first and last point, so
    // a line of two points comes back unchanged. Z and m take the same quarters: from 8 8 0 to 0 0
    // 8 the new z values are 2 and 6.
    const TTable<const char*, int32_t, const char*, const char*> rows = {
        {"POLYGON((13.40 52.52, 13.41 52.52, 13.41 52.53, 13.40 52.52))", 2,
         "POLYGON((13.40375 52.52,13.40625 52.52,13.408125 52.520625,13.409375 52.521875,13.41 52.52375,"
         "13.41 52.526250000000005,13.409375 52.5275,13.408125 52.5275,13.40625 52.526250000000005,"
         "13.40375 52.52375,13.4025 52.521875,13.4025 52.520625,13.40375 52.52))",
         "the database's result for the example, digit for digit"},
        {"polygon ( ( 0 0 , 8 0 , 8 8 ) )", 1, "POLYGON((2 0,6 0,8 2,8 6,6 6,2 2,2 0))",
         "any case and blanks; a ring not closed is closed"},
        {"POLYGON((0 0,8 0,8 8),(2 2,6 2,6 6))", 1,
         "POLYGON((2 0,6 0,8 2,8 6,6 6,2 2,2 0),(3 2,5 2,6 3,6 5,5 5,3 3,3 2))",
         "a ring closed by its first point alone: the next ring's coordinates where they were"},
        {"LINESTRING(0 0,8 0,8 8)", 1, "LINESTRING(0 0,6 0,8 2,8 8)", "a line keeps its ends"},
        {"MULTILINESTRING((0 0,8 0,8 8),(0 0,4 4))", 1, "MULTILINESTRING((0 0,6 0,8 2,8 8),(0 0,4 4))",
         "each line of a multiline"},
        {"MULTIPOLYGON(((0 0,8 0,8 8,0 0)),EMPTY)", 1, "MULTIPOLYGON(((2 0,6 0,8 2,8 6,6 6,2 2,2 0)),EMPTY)",
         "an empty member stays"},
        {"POINT(1.50 -2)", 3, "POINT(1.5 -2)", "a point as it is"},
        {"MULTIPOINT(1 2, (3 4))", 3, "MULTIPOINT((1 2),(3 4))", "points with and without parentheses"},
        {"GEOMETRYCOLLECTION(POINT(1 2),GEOMETRYCOLLECTION(LINESTRING(0 0,8 0,8 8)),POLYGON EMPTY)", 1,
         "GEOMETRYCOLLECTION(POINT(1 2),GEOMETRYCOLLECTION(LINESTRING(0 0,6 0,8 2,8 8)),POLYGON EMPTY)",
         "a collection member by member, nested"},
        {"POLYGON Z((0 0 0,8 0 0,8 8 0,0 0 8))", 1, "POLYGON Z ((2 0 0,6 0 0,8 2 0,8 6 0,6 6 2,2 2 6,2 0 0))",
         "z smoothed, the closing point's own z on the last edge"},
        {"POLYGON((0 0 0,8 0 0,8 8 0,0 0 8))", 1, "POLYGON Z ((2 0 0,6 0 0,8 2 0,8 6 0,6 6 2,2 2 6,2 0 0))",
         "three coordinates without a tag are x y z"},
        {"LINESTRING(0 0 0 4,8 0 8 0,8 8 16 8)", 1, "LINESTRING ZM (0 0 0 4,6 0 6 1,8 2 10 2,8 8 16 8)",
         "four without a tag are x y z m"},
        {"LINESTRINGM(0 0 4,8 0 0,8 8 8)", 1, "LINESTRING M (0 0 4,6 0 1,8 2 2,8 8 8)",
         "EWKT's joined M tag; m smoothed"},
        {"LINESTRING ZM (0 0 0 4,8 0 8 0,8 8 16 8)", 1, "LINESTRING ZM (0 0 0 4,6 0 6 1,8 2 10 2,8 8 16 8)",
         "z and m"},
        {"GEOMETRYCOLLECTION Z (POINT Z (1 2 3))", 1, "GEOMETRYCOLLECTION Z (POINT Z (1 2 3))",
         "members carry the tag"},
        {"LINESTRING EMPTY", 1, "LINESTRING EMPTY", "empty"},
        {"POLYGON Z EMPTY", 1, "POLYGON Z EMPTY", "empty with a tag"},
        {"LINESTRING(1e-5 +2E+3, .5 -0)", 1, "LINESTRING(1e-05 2000,0.5 -0)", "every notation, -0 kept"},
    };
    // EXPECT_EQ lets the later rows run after one differs, and the last column names the case that
    // failed.
    for (const auto& [text, passes, expected, guards] : rows) EXPECT_EQ(RoundTrip(text, passes), expected) << guards;
}

TEST(RealWkt, BadTexts) {
    // Places are byte offsets counted from 0: in "POLYGON((0 0,1 NaN" the N is at 15. A bad number
    // is placed at its own first byte, a point with the wrong count of coordinates at its first
    // one, a ring too short at its opening parenthesis (8), and a text that ends too early at its
    // length (25), one past its last byte.
    const TTable<const char*, const char*, const char*> rows = {
        {"POLYGON((0 0,1 NaN,1 1,0 0))", "fault at 15: coordinate not a finite number: \"NaN\"", "NaN"},
        {"POLYGON((0 0,1 -inf,1 1,0 0))", "fault at 15: coordinate not a finite number: \"-inf\"", "an infinity"},
        {"POLYGON((0 0,1 1e400,1 1,0 0))", "fault at 15: coordinate outside the double range: \"1e400\"",
         "beyond the largest double"},
        {"POLYGON((0 0,1 1,5 1,0 0x1))", "fault at 23: coordinate not a number: \"0x1\"", "hex"},
        {"POLYGON((0 0,1 1,5 1,0 0,))", "fault at 25: expected a coordinate: \"))\"", "a comma too many"},
        {"POLYGON((0 0,1 1,5 1,0 0)", "fault at 25: expected \")\", found the line's end", "unbalanced"},
        {"POLYGON((0 0,1 1,5 1,0 0)) x", "fault at 27: text after the geometry: \"x\"", "text after"},
        {"POLYGON((0 0,0 0))", "fault at 8: ring of fewer than two corners (1)", "a ring of one corner"},
        {"POLYGON((0 0,1 1 1,5 1,0 0))", "fault at 13: point of 3 coordinates where the geometry has 2",
         "mixed dimensions"},
        {"POLYGON Z((0 0,1 1,5 1,0 0))", "fault at 11: point of 2 coordinates where the geometry has 3",
         "fewer than the tag says"},
        {"GEOMETRYCOLLECTION Z(POINT M(1 2 3))", "fault at 27: mixed dimensions: XYM where the geometry has XYZ",
         "members of another tag"},
        {"POINT(1)", "fault at 6: point of one coordinate: \"1\"", "one coordinate"},
        {"POINT(1 2 3 4 5)", "fault at 14: more than four coordinates a point: \"5)\"", "five"},
        {"CIRCULARSTRING(0 0,1 1,2 0)", "fault at 0: not a geometry type: \"CIRCULARSTRING\"", "a curve"},
        {"CIRCULARSTRING (0 0,1 1,2 0)", "fault at 0: not a geometry type: \"CIRCULARSTRING\"",
         "an unknown name without the blanks before its parenthesis"},
        {"GEOMETRYCOLLECTION(POINT(1 2),CIRCULARSTRING(0 0,1 1,2 0))",
         "fault at 30: not a geometry type: \"CIRCULARSTRING\"", "an unknown name inside a collection: only its name"},
        {"LINESTRING(0 0)", "line of fewer than two points (1)", "a line of one point"},
    };
    // Every row runs at one pass. The last row's line of one point gets through ReadRealWkt and is
    // refused by SmoothReal, so its message has no place in front.
    for (const auto& [text, expected, guards] : rows) EXPECT_EQ(RoundTrip(text, 1), expected) << guards;
}

TEST(RealWkt, SridPrefix) {
    // The result counts the bytes up to and including the semicolon, 10 for "SRID=4326;", so the
    // geometry starts at that offset. Without digits or without the semicolon it is 0, the same as
    // for a text that has no prefix.
    const TTable<const char*, size_t> rows = {
        {"SRID=4326;POINT(1 2)", 10}, {"srid=3857;POINT(1 2)", 10}, {"SRID=;POINT(1 2)", 0},
        {"SRID=4326POINT(1 2)", 0},   {"POINT(1 2)", 0},
    };
    for (const auto& [text, expected] : rows) EXPECT_EQ(SridPrefix(text), expected) << text;
}
