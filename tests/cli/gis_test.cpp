// SPDX-License-Identifier: MIT
// The real lumask-smooth program on GIS data: GeoJSON documents and text
// sequences and CSV rows coming back with everything but their
// coordinates as they came, NULL geometries keeping rows aligned, EWKT's
// SRID, bad numbers and bad documents each with its message and place,
// the job count, the option checks and the picture of real coordinates.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command_fixture.h"
#include "formats.h"

using namespace lumask;

namespace {

// A document whose every member but the coordinates must come back as it
// came: ids of both kinds, nested and escaped properties, a foreign member
// holding a "coordinates" of its own, a null geometry, blanks of its own.
const std::string Collection = R"({"type": "FeatureCollection", "name": "rivers",
  "features": [
    {"type": "Feature", "id": 17, "properties": {"name": "R\u00edo \"Bravo\"", "depth": [1.50, 2e1], "tags": {}},
     "geometry": {"type": "LineString", "coordinates": [[0, 0], [8, 0], [8, 8]]}},
    {"type": "Feature", "id": "b-2", "properties": null, "geometry": null},
    {"type": "Feature", "properties": {"n": -0.0}, "x-source": {"coordinates": [1, 2]},
     "geometry": {"type": "Polygon", "bbox": [0, 0, 8, 8], "coordinates": [[[0, 0], [8, 0], [8, 8], [0, 0]]]}}
  ]
}
)";
const std::string CollectionSmoothed = R"({"type": "FeatureCollection", "name": "rivers",
  "features": [
    {"type": "Feature", "id": 17, "properties": {"name": "R\u00edo \"Bravo\"", "depth": [1.50, 2e1], "tags": {}},
     "geometry": {"type": "LineString", "coordinates": [[0,0],[6,0],[8,2],[8,8]]}},
    {"type": "Feature", "id": "b-2", "properties": null, "geometry": null},
    {"type": "Feature", "properties": {"n": -0.0}, "x-source": {"coordinates": [1, 2]},
     "geometry": {"type": "Polygon", "bbox": [2,0,8,6], "coordinates": [[[2,0],[6,0],[8,2],[8,6],[6,6],[2,2],[2,0]]]}}
  ]
}
)";

// Many records of every kind, one of them bad, for the job counts.
std::string ManyLines(const std::string& format) {
    std::string text = format == "csv" ? "id,WKT,note\n" : "";
    for (int i = 0; i < 4000; ++i) {
        const std::string x = std::to_string(13 + i % 97 * 0.001), y = std::to_string(52 - i % 89 * 0.0007);
        std::string wkt = i % 3 == 0 ? "POLYGON((" + x + " " + y + ",13.5 52," + x + " 52.5," + x + " " + y + "))"
                          : i % 3 == 1 ? "LINESTRING Z(" + x + " " + y + " 1,13.2 52.1 2,13.3 " + y + " 3)"
                                       : "MULTIPOINT(1 2,3 4)";
        if (i == 2345) wkt = "POINT(1 nan)";
        if (format == "wkt")
            text += (i % 50 == 0 ? "" : wkt) + "\n";
        else if (format == "csv")
            text += std::to_string(i) + ",\"" + wkt + "\",\"row " + std::to_string(i) + ", kept\"\r\n";
        else
            text += "{\"type\":\"Feature\",\"id\":" + std::to_string(i) + ",\"geometry\":{\"type\":\"LineString\","
                    "\"coordinates\":[[" + x + "," + y + "],[13.1,52.2],[" + y + "," + x + "]]},\"properties\":{}}\n";
    }
    return text;
}

}  // namespace

TEST_F(Command, GeoJsonComesBackWithItsPropertiesAndIds) {
    const TResult doc = Run({"--format", "geojson", "-p", "1"}, Collection);
    EXPECT_EQ(doc.exit, 0) << doc.err;
    EXPECT_EQ(doc.out, CollectionSmoothed);

    // A collection's own bbox, before its features, is over all of them
    // once smoothed.
    const TResult boxed = Run({"--format", "geojson", "-p", "1"},
                              "{\"type\":\"FeatureCollection\",\"bbox\":[0,0,18,18],\"features\":["
                              "{\"type\":\"Feature\",\"geometry\":{\"type\":\"LineString\",\"coordinates\":[[0,0],[8,0],[8,8]]}},"
                              "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[18,18]}}]}");
    EXPECT_EQ(boxed.out, "{\"type\":\"FeatureCollection\",\"bbox\":[0,0,18,18],\"features\":["
                         "{\"type\":\"Feature\",\"geometry\":{\"type\":\"LineString\",\"coordinates\":[[0,0],[6,0],[8,2],[8,8]]}},"
                         "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[18,18]}}]}")
        << "its extent holds: as it came";
    // Its blanks before the next member stay where they were.
    const TResult shrunk = Run({"--format", "geojson", "-p", "1"},
                               "{\"type\":\"FeatureCollection\",\"bbox\": [0,0,8,8] ,\"features\":["
                               "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[[[0,0],[8,0],[8,8],[0,0]]]}}]}");
    EXPECT_EQ(shrunk.out, "{\"type\":\"FeatureCollection\",\"bbox\": [2,0,8,6] ,\"features\":["
                          "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Polygon\",\"coordinates\":"
                          "[[[2,0],[6,0],[8,2],[8,6],[6,6],[2,2],[2,0]]]}}]}");
    // A bad feature skipped, whose extent is not known: the bbox as it came,
    // which holds the rest.
    const TResult skipped = Run({"--format", "geojson", "-p", "1", "--skip-bad"},
                                "{\"type\":\"FeatureCollection\",\"bbox\":[0,0,8,8],\"features\":["
                                "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[1]}},"
                                "{\"type\":\"Feature\",\"geometry\":null},"
                                "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[[[0,0],[8,0],[8,8],[0,0]]]}}]}");
    EXPECT_EQ(skipped.exit, 1);
    EXPECT_EQ(skipped.out, "{\"type\":\"FeatureCollection\",\"bbox\":[0,0,8,8],\"features\":["
                           "{\"type\":\"Feature\",\"geometry\":null},"
                           "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Polygon\",\"coordinates\":"
                           "[[[2,0],[6,0],[8,2],[8,6],[6,6],[2,2],[2,0]]]}}]}");

    // The same features a line each, one after RFC 8142's separator.
    const std::string seq =
        "\x1e {\"type\":\"Feature\",\"id\":\"a\",\"geometry\":{\"type\":\"LineString\",\"coordinates\":[[0,0],[8,0],[8,8]]},"
        "\"properties\":{\"k\":[1.0]}} \n"
        "{\"type\":\"Feature\",\"id\":2,\"geometry\":null,\"properties\":{}}\n";
    const TResult lines = Run({"--format", "geojsonseq", "-p", "1"}, seq);
    EXPECT_EQ(lines.exit, 0) << lines.err;
    EXPECT_EQ(lines.out,
              "\x1e {\"type\":\"Feature\",\"id\":\"a\",\"geometry\":{\"type\":\"LineString\",\"coordinates\":"
              "[[0,0],[6,0],[8,2],[8,8]]},\"properties\":{\"k\":[1.0]}} \n"
              "{\"type\":\"Feature\",\"id\":2,\"geometry\":null,\"properties\":{}}\n");
}

TEST_F(Command, CsvRowsKeepTheirOtherFields) {
    // GDAL's CSV and psql's: CR LF or LF, fields quoted or not, a comma, a
    // quote and a line break inside quotes, an empty geometry, EWKT.
    const std::string in = "id,\"name\",WKT,note\r\n"
                           "1,\"a, \"\"b\"\"\",\"LINESTRING (0 0,8 0,8 8)\",plain\r\n"
                           "2,\"two\nlines\",,\"x\ny\"\r\n"
                           "3,,\"SRID=4326;POINT(1.50 2)\",\n"
                           "4,last,\"POLYGON((0 0,8 0,8 8,0 0))\",end";
    const std::string expected = "id,\"name\",WKT,note\r\n"
                                 "1,\"a, \"\"b\"\"\",\"LINESTRING(0 0,6 0,8 2,8 8)\",plain\r\n"
                                 "2,\"two\nlines\",,\"x\ny\"\r\n"
                                 "3,,\"SRID=4326;POINT(1.5 2)\",\n"
                                 "4,last,\"POLYGON((2 0,6 0,8 2,8 6,6 6,2 2,2 0))\",end";
    const TResult r = Run({"--format", "csv", "-p", "1"}, in);
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, expected);
    // Another column by name; a header name in another case, every letter.
    const TResult named = Run({"--format", "csv", "--geometry-column", "shape", "-p", "1"},
                              "SHAPE,id\n\"LINESTRING(0 0,8 0,8 8)\",7\n");
    EXPECT_EQ(named.out, "SHAPE,id\n\"LINESTRING(0 0,6 0,8 2,8 8)\",7\n") << named.err;
    // A badly quoted row skipped to its line's end; the rows after it read,
    // and told, on their own lines.
    const TResult skipped = Run({"--format", "csv", "-p", "1", "--skip-bad"},
                                "WKT,id\n\"POINT(1 2)\"x,1\n\"POINT(3 4)\",2\n\"POINT(1 nan)\",3\n");
    EXPECT_EQ(skipped.exit, 1);
    EXPECT_EQ(skipped.out, "WKT,id\n\"POINT(3 4)\",2\n");
    EXPECT_EQ(skipped.err, "lumask-smooth: <stdin>:2:13: record 1 skipped: a quote inside a field not wholly in quotes\n"
                           "lumask-smooth: <stdin>:4:10: record 3 skipped: coordinate not a finite number: \"nan\"\n");
}

TEST_F(Command, NullGeometriesKeepRowsAligned) {
    // psql -At gives an empty line for a NULL; EWKT keeps its SRID.
    const TResult wkt = Run({"--format", "wkt", "--arithmetic", "double", "-p", "1"},
                            "wkt\nSRID=4326;LINESTRING(0 0,8 0,8 8)\n\n\"POINT(1 2)\"\nWKT\n");
    EXPECT_EQ(wkt.exit, 2) << wkt.err;  // "WKT", in any case, is a header only on the first line
    EXPECT_EQ(wkt.out, "SRID=4326;LINESTRING(0 0,6 0,8 2,8 8)\n\nPOINT(1 2)\n");
    EXPECT_EQ(wkt.err, "lumask-smooth: <stdin>:5:1: record 4: not a geometry type: \"WKT\"\n");
}

TEST_F(Command, BadNumbersAndDocumentsAreToldWhereTheyAre) {
    const struct {
        std::string format, input, message;
    } rows[] = {
        {"wkt", "POINT(1 2)\nLINESTRING(0 0,1 NaN)\n", "<stdin>:2:18: record 2: coordinate not a finite number: \"NaN\""},
        {"wkt", "LINESTRING(0 0,1 -Infinity)\n", "<stdin>:1:18: record 1: coordinate not a finite number: \"-Infinity\""},
        {"wkt", "LINESTRING(0 0,1 1e309)\n", "<stdin>:1:18: record 1: coordinate outside the double range: \"1e309\""},
        {"wkt", "LINESTRING(0 0,1 0x1A)\n", "<stdin>:1:18: record 1: coordinate not a number: \"0x1A\""},
        {"wkt", "LINESTRING(0 0,1,1 1)\n", "<stdin>:1:16: record 1: point of one coordinate: \"1\""},
        {"wkt", "LINESTRING(1e308 0,-1e308 0,0 0)\n", "<stdin>:1: record 1: smoothing leaves the double range"},
        {"geojsonseq", "{\"type\":\"Point\",\"coordinates\":[1,NaN]}\n",
         "<stdin>:1:34: record 1: coordinate not a finite number: \"NaN\""},
        {"geojsonseq", "{\"type\":\"Point\",\"coordinates\":[1,1e400]}\n",
         "<stdin>:1:34: record 1: coordinate outside the double range: \"1e400\""},
        {"geojsonseq", "{\"type\":\"Point\",\"coordinates\":[1,2]\n",
         "<stdin>:1:1: record 1: not valid JSON (JSON document ended early in the middle of an object or array.)"},
        {"geojsonseq", "[1,2]\n", "<stdin>:1:1: record 1: not a GeoJSON object"},
        {"geojsonseq", "{\"type\":\"Curve\",\"coordinates\":[1,2]}\n",
         "<stdin>:1:9: record 1: not a GeoJSON geometry type: \"Curve\""},
        {"geojsonseq", "{\"type\":\"FeatureCollection\",\"features\":[]}\n",
         "<stdin>:1:1: record 1: a FeatureCollection in a text sequence, where each line is a Feature"},
        {"geojsonseq", "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"geometry\":null},"
                       "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[1]}}]}\n",
         "<stdin>:1:1: record 1: a FeatureCollection in a text sequence, where each line is a Feature"},
        {"geojsonseq", "\x1e{\"type\":\"Point\",\"coordinates\":[1,NaN]}\n",
         "<stdin>:1:35: record 1: coordinate not a finite number: \"NaN\""},
        {"geojson", "{\"type\":\"FeatureCollection\",\"features\":[\n{\"type\":\"Feature\",\"geometry\":\n"
                    "  {\"type\":\"LineString\",\"coordinates\":[[0,0],[1]]}}]}",
         "<stdin>:3:45: record 1: a position of fewer than two numbers"},
        {"geojson", "{\"type\":\"Feature\",\"properties\":{}}", "<stdin>:1:1: record 1: a Feature without a \"geometry\" member"},
        {"csv", "id,geom\n1,\"POINT(1 2)\"\n", "<stdin>:1: record 1: the header has no column named \"WKT\" "
                                               "(--geometry-column names another): \"id,geom\""},
        {"csv", "WKT,id\n\"POINT(1 2)\"x,1\n", "<stdin>:2:13: record 1: a quote inside a field not wholly in quotes"},
        {"csv", "WKT,id\n\"POINT(1 inf)\",1\n", "<stdin>:2:10: record 1: coordinate not a finite number: \"inf\""},
        // A line break in a WKT value, a fault where it stands: at the end of the line, not on the next.
        {"csv", "WKT,id\n\"LINESTRING(0 0,\n1 1)\",1\n",
         "<stdin>:2:17: record 1: coordinate not a number: \"\\x0A1\""},
        {"csv", "id,WKT\n1\n", "<stdin>:2: record 1: a row of 1 fields, without the geometry's column 2"},
    };
    for (const auto& row : rows) {
        std::vector<std::string> args = {"--format", row.format};
        if (row.format == "wkt") args.insert(args.end(), {"--arithmetic", "double"});
        const TResult r = Run(args, row.input);
        EXPECT_EQ(r.exit, 2) << row.input;
        EXPECT_EQ(r.err, "lumask-smooth: " + row.message + "\n") << row.input;
    }
}

TEST_F(Command, RealFormatsGiveTheSameBytesWhateverTheJobs) {
    for (const std::string format : {"wkt", "csv", "geojsonseq", "geojson"}) {
        std::string text = ManyLines(format == "geojson" ? "geojsonseq" : format);
        if (format == "geojson") {
            // The same features as one collection, a comma after each but the last.
            for (size_t at = 0; (at = text.find("}\n{", at)) != std::string::npos; at += 3) text.insert(at + 1, ",");
            text = "{\"type\":\"FeatureCollection\",\"features\":[\n" + text + "]}\n";
        }
        Write("in.txt", text);
        std::vector<std::string> args = {"--format", format, "--skip-bad", "-p", "3", "in.txt"};
        if (format == "wkt") args.insert(args.end(), {"--arithmetic", "double"});
        args.insert(args.end(), {"-j", "1"});
        const TResult one = Run(args, "");
        args.back() = "5";
        const TResult five = Run(args, "");
        EXPECT_EQ(five.out, one.out) << format;
        EXPECT_EQ(five.err, one.err) << format;
        EXPECT_EQ(one.exit, format.starts_with("geojson") ? 0 : 1) << format << one.err;
        EXPECT_GT(one.out.size(), size_t{100000}) << format;
    }
}

TEST_F(Command, ArithmeticGoesWithItsFormats) {
    const struct {
        std::vector<std::string> args;
        std::string message;
    } rows[] = {
        {{"--arithmetic", "exact"}, "the arithmetic is grid or double, not \"exact\""},
        {{"--arithmetic", "double"}, "--arithmetic double is for the wkt, geojson, geojsonseq and csv formats"},
        {{"--format", "geojson", "--arithmetic", "grid"},
         "--arithmetic grid is for the text and wkt formats; GeoJSON and CSV have real coordinates"},
        {{"--format", "wkt", "--geometry-column", "g"}, "--geometry-column is for the csv format"},
    };
    for (const auto& row : rows) {
        const TResult r = Run(row.args, "");
        EXPECT_EQ(r.exit, 2);
        EXPECT_EQ(r.err, "lumask-smooth: " + row.message + "\n");
    }
    // Without the switch WKT keeps the grid's arithmetic and messages.
    const TResult grid = Run({"--format", "wkt"}, "POLYGON((13.40 52.52,13.41 52.52,13.41 52.53,13.40 52.52))\n");
    EXPECT_EQ(grid.err, "lumask-smooth: <stdin>:1:10: polygon 1: coordinate not an integer: \"13.40\" (--arithmetic double reads real coordinates)\n");
}

TEST_F(Command, PictureOfRealCoordinatesIsScaledToTheirExtent) {
    const TResult r = Run({"--format", "wkt", "--arithmetic", "double", "-p", "1", "--svg", InDir("{dir}/map.svg")},
                          "LINESTRING(13.4 52.5,13.5 52.5,13.5 52.6)\n");
    ASSERT_EQ(r.exit, 0) << r.err;
    const std::string svg = Read("map.svg");
    // 0.1 by 0.1 degrees and a margin of 2 % of that each way, 1000 pixels
    // a side; y upwards.
    EXPECT_NE(svg.find("width=\"1000\" height=\"1000\" viewBox=\"13.398 -52.602000000000004 0.1039999999999997 "
                       "0.10400000000000148\""),
              std::string::npos)
        << svg;
    EXPECT_NE(svg.find("<polyline fill=\"none\" stroke=\"#ff0000\""), std::string::npos);
    EXPECT_NE(svg.find("13.475,-52.5 13.5,-52.525"), std::string::npos) << svg;
}

TEST_F(Command, EmptyGeometriesStayEmptyAndShareNothing) {
    // An empty polygon has no coordinates to say its dimensions: as a
    // coverage's member it is taken as one in x and y, which shares nothing.
    const std::string seq = "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[]}}\n"
                            "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[[[0,0],[8,0],[8,8],[0,0]]]}}\n";
    const std::string smoothed = "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[]}}\n"
                                 "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Polygon\",\"coordinates\":"
                                 "[[[2,0],[6,0],[8,2],[8,6],[6,6],[2,2],[2,0]]]}}\n";
    for (const bool shared : {false, true}) {
        std::vector<std::string> args = {"--format", "geojsonseq", "-p", "1"};
        if (shared) args.push_back("--shared-edges");
        const TResult r = Run(args, seq);
        EXPECT_EQ(r.exit, 0) << shared << r.err;
        EXPECT_EQ(r.out, smoothed) << shared;
    }
}

TEST_F(Command, RealRecordsTooLongAreSkippedAsBadRecords) {
    // A line longer than a WKT line may be, and a CSV record longer than
    // the longest read (in quotes that never close on its line): each a
    // bad record, the reading going on at the next line.
    const std::string digits(MaxWktLineLength, '1');
    const std::string quoted = "\"POINT(1 " + std::string(MaxWktLineLength + (size_t{2} << 20), '1') + ")";
    const std::string line = "LINESTRING(0 0,8 0,8 8)", smoothed = "LINESTRING(0 0,6 0,8 2,8 8)";
    const std::string feature = "{\"type\":\"Point\",\"coordinates\":[1,2]}";
    const struct {
        std::string format, input, out, err;
    } rows[] = {
        {"wkt", "POINT(1 2)\nPOINT(1 " + digits + ")\n" + line + "\n", "POINT(1 2)\n" + smoothed + "\n",
         "<stdin>:2: record 2 skipped: line longer than 16777216 bytes: \"POINT(1 " + std::string(32, '1') + "\"..."},
        {"geojsonseq", feature + "\n{\"type\":\"Point\",\"coordinates\":[1," + digits + "]}\n" + feature + "\n",
         feature + "\n" + feature + "\n",
         "<stdin>:2: record 2 skipped: line longer than 16777216 bytes: \"{\\\"type\\\":\\\"Point\\\",\\\"coordinates\\\":[1,"
         + std::string(7, '1') + "\"..."},
        {"csv", "WKT,id\n\"POINT(1 2)\",1\n" + quoted + ",2\n\"" + line + "\",3\n",
         "WKT,id\n\"POINT(1 2)\",1\n\"" + smoothed + "\",3\n",
         "<stdin>:3:1: record 2 skipped: record longer than 17825792 bytes"},
    };
    for (const auto& row : rows)
        for (const char* jobs : {"1", "3"}) {
            std::vector<std::string> args = {"--format", row.format, "-p", "1", "--skip-bad", "-j", jobs};
            if (row.format == "wkt") args.insert(args.end(), {"--arithmetic", "double"});
            const TResult r = Run(args, row.input);
            EXPECT_EQ(r.exit, 1) << row.format << jobs;
            EXPECT_EQ(r.out, row.out) << row.format << jobs;
            EXPECT_EQ(r.err, "lumask-smooth: " + row.err + "\n") << row.format << jobs;
        }
}
