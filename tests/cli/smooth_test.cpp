// SPDX-License-Identifier: MIT
// The command's work in process: reading corner lines, the smoothing's
// bytes against the window's refresh, and the SVG picture.
#include "smooth.h"

#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "canvas.h"
#include "checked.h"
#include "expect_error.h"
#include "files.h"
#include "polygon.h"
#include "polygon_state.h"
#include "records_support.h"
#include "refresh.h"
#include "resultlist.h"
#include "startup_curve.h"
#include "svg.h"

using namespace lumask;

namespace {

using Points = std::vector<TPoint>;

// Points as the window lists them: "x, y" CR LF lines.
std::string Listed(const Points& points) {
    // The window's own list does the formatting, so the expected texts follow what the window
    // writes and not a second copy of its format in the tests.
    TResultList list;
    for (const TPoint& p : points) list.AppendPoint(p.X, p.Y);
    return std::string(list.Text());
}

std::string Times(const std::string& s, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += s;
    return text;
}

// `count` copies of a corner line after a comment line.
std::string Repeated(const std::string& line, int count) { return "# a header line\n" + Times(line, count); }

// A regular polygon around (300, 300), snapped to the 10-pixel grid like
// the corners the mouse makes.
Points Regular(int corners, double radius) {
    Points points;
    for (int i = 0; i < corners; ++i) {
        // Angles go once round from 0, and the last corner is one step short of the first, which
        // is not repeated.
        const double t = 2.0 * M_PI * i / corners;
        // Dividing by 10 before rounding and multiplying after it snaps to the grid. With 64
        // corners and radius 140 the second corner is near (439.3, 313.7) and becomes (440, 310).
        // The count of points is always the count asked for, which the capacity tests rely on.
        points.push_back({static_cast<int32_t>(std::lround((300 + radius * std::cos(t)) / 10)) * 10,
                          static_cast<int32_t>(std::lround((300 + radius * std::sin(t)) / 10)) * 10});
    }
    return points;
}

// What the reader makes of `text` as one polygon: the corners listed, or
// the message of its bad line.
std::string Outcome(const std::string& text, size_t piece) {
    const std::vector<TRecord> records = ReadRecords(*TextFormat(false), text, piece);
    // Any count but one is returned as text, so a reader that splits or loses the polygon fails
    // the comparison and nothing is indexed out of range. An input without corners must still give
    // its one record, with an empty list.
    if (records.size() != 1) return "records: " + std::to_string(records.size());
    const TRecord& r = records[0];
    // "in" stands where a message has the name of its input, so the expected texts show the line
    // number in its usual place.
    if (r.Fault == TFault::Text) return "error: in:" + std::to_string(r.FaultLine) + ": " + r.Error;
    return Listed(r.Geometry.Points);
}

// One row serves both reading tests, whole and in pieces, so a new line form needs to be added
// only once.
struct ReadRow {
    const char* guards;
    std::string text;
    std::string expected;  // the corners listed, or "error: " and the message
};

const std::vector<ReadRow>& ReadRows() {
    static const std::vector<ReadRow> rows = {
        {"a points file of the window reads back as its points", StartupFile, StartupFile},
        {"\"x y\" with LF", "100 150\n500 150\n", "100, 150\r\n500, 150\r\n"},
        {"\"x, y\", \"x,y\" and \"x , y\" with CR LF", "1, 2\r\n3,4\r\n5 , 6\r\n", "1, 2\r\n3, 4\r\n5, 6\r\n"},
        {"tabs are blanks; leading and trailing blanks", " \t7\t8 \t\r\n  9 ,\t10\t\n", "7, 8\r\n9, 10\r\n"},
        {"comments and blank lines are skipped", "# corners\n\n  \r\n\t# indented\n1 2\n\r\n#\n3 4\n",
         "1, 2\r\n3, 4\r\n"},
        {"the last line needs no line end", "1 2\n3 4", "1, 2\r\n3, 4\r\n"},
        {"signs, -0 and leading zeros", "+5 -0\n007 -0012\n", "5, 0\r\n7, -12\r\n"},
        {"the ends of the 32-bit range", "-2147483648 2147483647\n", "-2147483648, 2147483647\r\n"},
        {"a repeated corner stays twice", "1 2\n1 2\n", "1, 2\r\n1, 2\r\n"},
        {"no corners at all", "# nothing\n\n", ""},
        {"leading blanks do not count towards the line length", std::string(5000, ' ') + "1 2\n", "1, 2\r\n"},
        {"a comment may be any length", "#" + std::string(10000, 'c') + "\n1 2\n", "1, 2\r\n"},
        {"a full corner buffer", Repeated("3 4\n", PointCapacity), Listed(Points(PointCapacity, {3, 4}))},
        {"a corner line of the longest length, its CR not counted", "1" + std::string(4094, ' ') + "2\r\n3 4\n",
         "1, 2\r\n3, 4\r\n"},
        {"the longest line as the last, with a CR and no LF", "1" + std::string(4094, ' ') + "2\r", "1, 2\r\n"},

        {"a word", "1 2\nfoo bar\n", "error: in:2: not two integers \"x y\" or \"x, y\": \"foo bar\""},
        {"one number", "5\n", "error: in:1: not two integers \"x y\" or \"x, y\": \"5\""},
        {"three numbers", "1 2 3\n", "error: in:1: not two integers \"x y\" or \"x, y\": \"1 2 3\""},
        {"two commas", "1,,2\n", "error: in:1: not two integers \"x y\" or \"x, y\": \"1,,2\""},
        {"a comma after blanks after a comma", "1, ,2\n",
         "error: in:1: not two integers \"x y\" or \"x, y\": \"1, ,2\""},
        {"a leading comma", ",1 2\n", "error: in:1: not two integers \"x y\" or \"x, y\": \",1 2\""},
        {"a trailing comma", "1 2,\n", "error: in:1: not two integers \"x y\" or \"x, y\": \"1 2,\""},
        {"a decimal point", "1.5 2\n", "error: in:1: not two integers \"x y\" or \"x, y\": \"1.5 2\""},
        {"an exponent", "1e3 2\n", "error: in:1: not two integers \"x y\" or \"x, y\": \"1e3 2\""},
        {"a hex prefix", "0x10 2\n", "error: in:1: not two integers \"x y\" or \"x, y\": \"0x10 2\""},
        {"two signs", "+-1 2\n", "error: in:1: not two integers \"x y\" or \"x, y\": \"+-1 2\""},
        {"a sign apart from its digits", "- 1 2\n", "error: in:1: not two integers \"x y\" or \"x, y\": \"- 1 2\""},
        {"a comment after the corner", "1 2 # c\n",
         "error: in:1: not two integers \"x y\" or \"x, y\": \"1 2 # c\""},
        {"a lone CR inside the line", "1\r2\n", "error: in:1: not two integers \"x y\" or \"x, y\": \"1\\x0D2\""},
        {"quotes, backslashes and bytes past ASCII are escaped", "\"a\\\" \xC3\xA9\n",
         "error: in:1: not two integers \"x y\" or \"x, y\": \"\\\"a\\\\\\\" \\xC3\\xA9\""},
        {"a long line is quoted cut to 40 bytes", std::string(45, '7') + " x\n",
         "error: in:1: not two integers \"x y\" or \"x, y\": \"" + std::string(40, '7') + "\"..."},
        {"a line of exactly 40 bytes is quoted whole", std::string(38, '7') + " x\n",
         "error: in:1: not two integers \"x y\" or \"x, y\": \"" + std::string(38, '7') + " x\""},
        {"the last control byte is escaped, the blank after it kept", "1\x1F 2\n",
         "error: in:1: not two integers \"x y\" or \"x, y\": \"1\\x1F 2\""},
        {"the last printable byte is kept, DEL is escaped", "1 ~\x7F\n",
         "error: in:1: not two integers \"x y\" or \"x, y\": \"1 ~\\x7F\""},
        {"line numbers count blank and comment lines", "1 2\n\n# c\n3 4\nx\n",
         "error: in:5: not two integers \"x y\" or \"x, y\": \"x\""},
        {"an over-long number that is no integer either", "99999999999 x\n",
         "error: in:1: not two integers \"x y\" or \"x, y\": \"99999999999 x\""},

        {"x just past the top", "2147483648 0\n", "error: in:1: coordinate outside the 32-bit range: \"2147483648 0\""},
        {"y just past the bottom", "0, -2147483649\n",
         "error: in:1: coordinate outside the 32-bit range: \"0, -2147483649\""},
        {"far past, with a plus sign", "+99999999999999999999999 1\n",
         "error: in:1: coordinate outside the 32-bit range: \"+99999999999999999999999 1\""},

        {"one corner past the buffer, counted by line", Repeated("3 4\n", PointCapacity + 1),
         "error: in:65538: more than 65536 corners"},
        {"a corner line past the length limit", "1" + std::string(4095, ' ') + "2\n",
         "error: in:1: line longer than 4096 bytes: \"1" + std::string(39, ' ') + "\"..."},
        {"a line past the limit with its CR", "1" + std::string(4095, ' ') + "2\r\n",
         "error: in:1: line longer than 4096 bytes: \"1" + std::string(39, ' ') + "\"..."},
        {"a byte in the CR's place is no CR", "1" + std::string(4094, ' ') + "2 \n",
         "error: in:1: line longer than 4096 bytes: \"1" + std::string(39, ' ') + "\"..."},
        {"an input without line breaks", std::string(100000, '\0'),
         "error: in:1: line longer than 4096 bytes: \"" + Times("\\x00", 40) + "\"..."},
    };
    return rows;
}

}  // namespace

TEST(CornerReading, AcceptsTheLineFormsAndRefusesTheRest) {
    // A piece one byte longer than the text hands it over in a single Feed. For an empty text
    // there is no Feed at all, only Finish.
    for (const ReadRow& r : ReadRows()) EXPECT_EQ(Outcome(r.text, r.text.size() + 1), r.expected) << r.guards;
}

TEST(CornerReading, PiecesOfAnySizeReadAlike) {
    // The program reads its input in pieces; a line split anywhere, a long
    // comment or leading blanks across pieces, must read as when whole.
    for (const ReadRow& r : ReadRows())
        for (const size_t piece : {1, 2, 3, 7, 4097, 65536}) {
            // The test is for more than 100,000 bytes, so the input of exactly that many zero
            // bytes still goes byte by byte, and only the rows that fill the corner buffer leave
            // out the three smallest pieces.
            if (r.text.size() > 100000 && piece < 7) continue;  // long inputs byte by byte take too long
            EXPECT_EQ(Outcome(r.text, piece), r.expected) << r.guards << ", pieces of " << piece;
        }
}

TEST(CornerReading, StopsAtAnOverLongLineBeforeItEnds) {
    // An input without line breaks (a device, a binary file) must end the
    // reading at the limit, not once the input ends.
    TKeptRecords kept;
    // The reader is used directly here because ReadRecords would call Finish, and the point is
    // that Feed alone reports the fault.
    const auto reader = TextFormat(false)->Reader(0, kept, 1);
    // The byte after the longest line may still be its CR.
    reader->Feed("1 2\n" + std::string(MaxLineLength + 1, '3'));
    // An ASSERT, as the checks after it index the first record. At this moment the line has 4097
    // bytes and no fault is given yet.
    ASSERT_EQ(kept.records.size(), 1u);
    EXPECT_FALSE(kept.records[0].Bad());
    reader->Feed("4");
    EXPECT_EQ(kept.records[0].FaultLine, 2);
    EXPECT_EQ(kept.records[0].Error, "line longer than 4096 bytes: \"" + std::string(40, '3') + "\"...");
}

TEST(CornerReading, WholeNumbersOnly) {
    const struct {
        const char* text;
        TNumberRead read;
        // What the variable must hold afterwards. For a refused text this is -1, the value it is
        // given before the call, so ReadInt32 must not touch it on failure.
        int32_t value;
    } rows[] = {
        {"0", TNumberRead::Ok, 0},
        {"-2147483648", TNumberRead::Ok, INT32_MIN},
        {"+2147483647", TNumberRead::Ok, INT32_MAX},
        {"2147483648", TNumberRead::OutOfRange, -1},
        {"-000000000000002147483649", TNumberRead::OutOfRange, -1},
        {"", TNumberRead::NotANumber, -1},
        {"-", TNumberRead::NotANumber, -1},
        {"+", TNumberRead::NotANumber, -1},
        {" 1", TNumberRead::NotANumber, -1},
        {"1 ", TNumberRead::NotANumber, -1},
        {"1a", TNumberRead::NotANumber, -1},
    };
    // Out of range and not a number are told apart, as the reader has a message for each. The
    // zeros in -000000000000002147483649 don't count: the number is refused for being one below
    // the smallest, not for its length.
    for (const auto& r : rows) {
        int32_t value = -1;
        EXPECT_EQ(ReadInt32(r.text, value), r.read) << '"' << r.text << '"';
        EXPECT_EQ(value, r.value) << '"' << r.text << '"';
    }
}

namespace {

class Smoothing : public ::testing::Test {
protected:
    // The corners that WindowFile sets live outside the fixture. Clearing them before and after
    // each test keeps the results independent of the order in which tests run.
    void SetUp() override { ClearPolygonState(); }
    void TearDown() override { ClearPolygonState(); }

    // The bytes the window's refresh writes to its points file for these
    // corners: the paint's own step, circles on, into a scratch directory.
    std::string WindowFile(const Points& corners, int32_t passes) {
        // RefreshResult is not given the corners and takes them from the polygon state, so that
        // state has to be set up before the refresh.
        ResetToDrawingArea();
        SetCorners(corners);
        // Declared ahead of the canvas, which draws into this memory, so that it outlives it. The
        // size must match what Attach is told, 600 by 520. No test looks at the pixels; only the
        // points file is read back.
        std::vector<uint32_t> pixels(600 * 520, clWhite);
        TCanvas canvas;
        canvas.Attach(pixels.data(), 600, 520, 600);
        canvas.SetBrushColor(clBlack);
        TResultList list;
        RefreshResult(canvas, list, passes, true, {m_dir.file().string()});
        return ReadWholeFile(m_dir.file());
    }

    // The picture of one polygon, as the command draws it.
    static std::string Picture(const Points& corners, const Points& curve) {
        // The corners go in first and the curve second, and SVG paints in that order, so the curve
        // lies on top. The flag picks the style: false gives the thin blue outline, true the wider
        // red one.
        TSvgPicture picture;
        picture.AddRing(corners, false);
        picture.AddRing(curve, true);
        return picture.Text();
    }

    // The calls of WindowFile within a test share this one file, and each reads its bytes back
    // before the next refresh writes there.
    TTempDir m_dir;
};

}  // namespace

TEST_F(Smoothing, KnownResults) {
    // Each pass doubles the points as long as the result fits in 65,536. Four corners reach that
    // at 14 passes, so the fifteenth is left out. 65 corners have 33,280 points after 9 passes,
    // and a tenth would need 66,560. In the row with negative numbers the exact quarters are -75
    // and -25, while the integer arithmetic gives -74 and -23; these values are pinned as they
    // are.
    const struct {
        const char* guards;
        Points corners;
        int32_t passes;
        // The passes really run, which may be fewer than asked for; for a negative count it is 0.
        int32_t run;
        std::string expected;  // empty: check the count only
        int32_t count;
    } rows[] = {
        {"the start-up rectangle at 3 passes: the window's 320-byte start-up file", FramePolygon, 3, 3, StartupFile, 32},
        {"one pass", FramePolygon, 1, 1,
         "200, 150\r\n400, 150\r\n500, 225\r\n500, 375\r\n400, 450\r\n200, 450\r\n100, 375\r\n100, 225\r\n", 8},
        {"a repeated corner yields its own point twice", {{100, 100}, {100, 100}, {200, 100}}, 1, 1,
         "100, 100\r\n100, 100\r\n125, 100\r\n175, 100\r\n175, 100\r\n125, 100\r\n", 6},
        {"negative coordinates truncate toward zero", {{-100, 0}, {0, 0}}, 1, 1,
         "-74, 0\r\n-23, 0\r\n-23, 0\r\n-74, 0\r\n", 4},
        {"pass count 0: the corners themselves", FramePolygon, 0, 0, Listed(FramePolygon), 4},
        {"a negative pass count: the corners themselves", FramePolygon, -7, 0, Listed(FramePolygon), 4},
        {"the start-up curve read back at 0 passes is the start-up file again", CornersOf(StartupFile),
         0, 0, StartupFile, 32},
        {"ten passes", FramePolygon, 10, 10, "", 4096},
        {"a run that does not fit stops after the last pass that fits", FramePolygon, 15, 14, "", 65536},
        {"65 corners fit 9 of 10 passes", Regular(65, 140), 10, 9, "", 65 * 512},
        {"a full corner buffer fits no pass", Points(PointCapacity, {5, 5}), 1, 0, "", PointCapacity},
    };
    for (const auto& r : rows) {
        // No row expects -1, so a count that is never written shows up.
        int32_t run = -1;
        std::vector<TPoint> curve;
        const std::string text = SmoothedText(r.corners, r.passes, &run, &curve);
        EXPECT_EQ(run, r.run) << r.guards;
        EXPECT_EQ(curve.size(), size_t(r.count)) << r.guards;
        // Rows with long curves leave the text empty and are held to the two counts above only.
        if (!r.expected.empty()) {
            EXPECT_EQ(text, r.expected) << r.guards;
        }
    }
}

TEST_F(Smoothing, AgreesWithTheWindowsRefresh) {
    // The cases are chosen where two ways to the same curve could part: no passes, more passes
    // than fit, negative numbers, a digon, and coordinates near the top of the range. 64 corners
    // at 10 passes give exactly 65,536 points, and one corner more makes both sides drop the last
    // pass.
    const struct {
        const char* name;
        Points corners;
        int32_t passes;
    } rows[] = {
        {"start-up", FramePolygon, 3},
        {"start-up at 10 passes", FramePolygon, 10},
        {"start-up at 0 passes", FramePolygon, 0},
        {"start-up past the capacity", FramePolygon, 40},
        {"triangle across the origin", {{-100, -150}, {250, 150}, {-100, 300}}, 4},
        {"two corners", {{100, 150}, {200, 150}}, 5},
        {"64 corners at 10 passes: the full buffers", Regular(64, 140), 10},
        {"65 corners at 10 passes: one pass left out", Regular(65, 140), 10},
        {"far apart, to the 30-bit range", {{-1000000000, 7}, {1000000000, -3}, {999999999, 1000000000}}, 6},
    };
    for (const auto& r : rows) {
        const std::string window = WindowFile(r.corners, r.passes);
        const std::string command = SmoothedText(r.corners, r.passes);
        // Without this check two empty results would count as agreeing.
        EXPECT_FALSE(window.empty()) << r.name;
        // Only the sizes are printed on failure, since the texts can run to 65,536 lines each.
        EXPECT_TRUE(command == window) << r.name << ": the command's " << command.size()
                                       << " bytes differ from the window's " << window.size();
    }
}

TEST_F(Smoothing, CoreErrorsComeThrough) {
    // Both corners are valid 32-bit numbers on their own; the overflow comes up in the first pass.
    // The error has to reach the caller as IntOverflowError with its own text, not as a wrapped
    // coordinate in the curve.
    EXPECT_TRUE(Throws<IntOverflowError>([&] { SmoothedText(Points{{INT32_MAX, 0}, {INT32_MAX, 0}}, 1); },
                                         "Integer overflow"));
}

// The picture's exact bytes for a triangle at two passes: the box with its
// margin, the corners' polygon, then the curve's twelve points eight to a
// line, every line ended by CR LF.
TEST_F(Smoothing, SvgBytesOfATriangle) {
    // Three corners at two passes make 3 * 4 = 12 points. x runs from 100 to 250 and y from 150 to
    // 300, so with 10 on every side the box starts at 90 140 and is 170 each way.
    const Points corners = {{100, 150}, {250, 150}, {100, 300}};
    std::vector<TPoint> curve;
    SmoothedText(corners, 2, nullptr, &curve);
    EXPECT_EQ(Picture(corners, curve),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"170\" height=\"170\" viewBox=\"90 140 170 170\">\r\n"
              "<rect x=\"90\" y=\"140\" width=\"170\" height=\"170\" fill=\"#ffffff\"/>\r\n"
              "<polygon fill=\"none\" stroke=\"#0000ff\" stroke-width=\"1\" points=\"\r\n"
              "100,150 250,150 100,300\r\n"
              "\"/>\r\n"
              "<polygon fill=\"none\" stroke=\"#ff0000\" stroke-width=\"2\" points=\"\r\n"
              "156,150 194,150 213,159 213,178 194,206 156,244 128,263 109,263\r\n"
              "100,244 100,206 109,178 128,159\r\n"
              "\"/>\r\n"
              "</svg>\r\n");
}

TEST_F(Smoothing, SvgIsXmlWithTheCornersAndEveryCurvePoint) {
    // The last corner is given twice, and the picture must keep both. Four corners at 4 passes
    // make 4 * 16 = 64 points.
    const Points corners = {{-40, 30}, {250, -20}, {120, 310}, {120, 310}};
    std::vector<TPoint> curve;
    const std::string text = SmoothedText(corners, 4, nullptr, &curve);
    const std::string svg = Picture(corners, curve);

    // The curve as the text output gives it.
    const Points listed = CornersOf(text);
    ASSERT_EQ(listed.size(), 64u);
    // The curve taken from the smoother and the one read back from the written text must be the
    // same, so either can be held against the picture below.
    EXPECT_TRUE(curve == listed);

    // A real XML parser reads the picture, so this test holds whatever the line breaks and
    // spacing, which the exact bytes of the triangle pin.
    QXmlStreamReader xml(QString::fromStdString(svg));
    std::vector<std::pair<QString, Points>> polygons;
    QString viewBox, width, height;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const auto a = xml.attributes();
        if (xml.name() == u"svg") {
            EXPECT_EQ(xml.namespaceUri(), u"http://www.w3.org/2000/svg");
            viewBox = a.value("viewBox").toString();
            width = a.value("width").toString();
            height = a.value("height").toString();
        } else if (xml.name() == u"polygon") {
            Points points;
            // Blanks alone are enough to split at: an XML parser turns the line breaks inside an
            // attribute into blanks. The empty parts skipped come from the breaks next to the
            // quotes.
            for (const QString& pair : a.value("points").toString().split(' ', Qt::SkipEmptyParts)) {
                const QStringList xy = pair.split(',');
                // value() gives an empty string where a part is missing, which reads as 0, so a
                // malformed pair fails the comparison and doesn't stop the test.
                points.push_back({xy.value(0).toInt(), xy.value(1).toInt()});
            }
            polygons.emplace_back(a.value("stroke").toString(), points);
        }
    }
    // The loop also ends at a syntax error, so this comes before any check of what was collected.
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();

    // The box of both: x from -40 to 250, y from -20 to 310, 10 round it.
    EXPECT_EQ(viewBox, "-50 -30 310 350");
    EXPECT_EQ(width, "310");
    EXPECT_EQ(height, "350");
    // Exactly the corners and the curve; the lines after it index both.
    ASSERT_EQ(polygons.size(), 2u);
    EXPECT_EQ(polygons[0].first, "#0000ff");
    // The list must match corner for corner, the repeated one included, with no closing point
    // added, as a polygon element closes itself.
    EXPECT_TRUE(polygons[0].second == corners);
    EXPECT_EQ(polygons[1].first, "#ff0000");
    EXPECT_TRUE(polygons[1].second == listed) << polygons[1].second.size() << " curve points in the picture";
}
