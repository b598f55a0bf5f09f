// SPDX-License-Identifier: MIT
// The compute step: what the refresh draws, lists and saves, and what it
// leaves alone.
#include "refresh.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "canvas.h"
#include "checked.h"
#include "files.h"
#include "polygon.h"
#include "polygon_state.h"
#include "resultlist.h"
#include "startup_curve.h"
#include "table.h"

using namespace lumask;
namespace fs = std::filesystem;

namespace {

// Runs the refresh on a canvas whose pixels are a plain vector, so a test can read back what was
// drawn, next to the result list and the points file in a temporary directory. RefreshIntoDir is
// the one way into the code under test; it takes the corners from the shared polygon state, which
// a test changes through SetCorners beforehand. The last test redraws the curve point by point
// from the NextPts and WorkCount that the refresh leaves behind, and compares the two pictures.
class Refresh : public PolygonStateTest {
protected:
    static constexpr int W = 600, H = 520;
    void SetUp() override {
        PolygonStateTest::SetUp();
        m_pixels.assign(size_t(W) * H, clWhite);
        m_canvas.Attach(m_pixels.data(), W, H, W);
        m_canvas.SetBrushColor(clBlack);  // what the scene leaves for the circles
    }

    void RefreshIntoDir(int32_t passes, bool circles) {
        RefreshResult(m_canvas, m_list, passes, circles, {m_dir.file().string()});
    }
    int CountPixels(TColor c) const { return int(std::count(m_pixels.begin(), m_pixels.end(), c)); }

    std::vector<uint32_t> m_pixels;
    TCanvas m_canvas;
    TResultList m_list;
    TTempDir m_dir;
};

}  // namespace

// Each pass doubles the points: 4 corners give 4 * 2 * 2 * 2 = 32 lines after three passes, and 32
// lines of ten bytes, as "275, 150" with its line break, make 320.
TEST_F(Refresh, StartupCurveWritesTheExact320Bytes) {
    RefreshIntoDir(3, true);
    EXPECT_EQ(m_list.Count(), 32);
    EXPECT_EQ(m_list.Line(0), "275, 150");
    EXPECT_EQ(m_list.Line(31), "231, 155");
    EXPECT_EQ(m_list.Text(), StartupFile);
    EXPECT_EQ(ReadWholeFile(m_dir.file()), StartupFile);
    EXPECT_EQ(DirEntries(m_dir.path()), std::vector<std::string>{"zzzLumask.txt"});
}

// Each edge is cut at its quarters: the top edge from x 100 to 500 gives 200 and 400, the right
// one from y 150 to 450 gives 225 and 375.
TEST_F(Refresh, OnePassGivesEightLines) {
    RefreshIntoDir(1, true);
    EXPECT_EQ(ReadWholeFile(m_dir.file()),
              "200, 150\r\n400, 150\r\n500, 225\r\n500, 375\r\n400, 450\r\n200, 450\r\n100, 375\r\n100, 225\r\n");
}

TEST_F(Refresh, FewerThanTwoCornersEmptiesTheListAndTouchesNothingElse) {
    WriteWholeFile(m_dir.file(), "previous\r\n");
    for (int corners : {0, 1}) {
        SetCorners({{200, 200}});
        // Set after SetCorners, which has stored one corner: in the round with 0 the count alone
        // says that there is none.
        CornerCount = corners;
        m_list.AppendPoint(1, 2);  // a stale line
        const std::vector<uint32_t> before = m_pixels;
        RefreshIntoDir(3, true);
        EXPECT_EQ(m_list.Count(), 0) << corners;
        EXPECT_EQ(WorkCount, corners);
        EXPECT_TRUE(m_pixels == before) << "nothing may be drawn with " << corners << " corners";
        EXPECT_EQ(ReadWholeFile(m_dir.file()), "previous\r\n");
    }
}

TEST_F(Refresh, NegativeCoordinatesTruncateTowardZero) {
    // Plus one half, truncated toward zero: the corner -100 itself rounds to
    // -99, so the cut's midpoint is -49.5 and its points -74.5000038 and
    // -24.4999962 list as -74 and -23 (rounding to nearest would say -75, -25).
    SetCorners({{-100, 0}, {0, 0}});
    RefreshIntoDir(1, true);
    // Two corners make a closed polygon of two edges, there and back, so the same cut is listed a
    // second time in reverse order.
    EXPECT_EQ(m_list.Text(), "-74, 0\r\n-23, 0\r\n-23, 0\r\n-74, 0\r\n");
}

TEST_F(Refresh, CurveLiesOverTheCanvasAndLeavesARedWidthTwoPen) {
    m_canvas.FillBox({0, 0, m_canvas.Width(), m_canvas.Height()}, clBlue);
    // A colour other than the fixture's black, so that a brush set by the refresh would show.
    m_canvas.SetBrushColor(clGreen);
    RefreshIntoDir(3, true);
    EXPECT_EQ(m_canvas.Pixel(275, 150), clRed) << "the first point's circle outline";
    EXPECT_EQ(m_canvas.Pixel(300, 150), clRed) << "the curve between the first two points";
    EXPECT_GT(CountPixels(clGreen), 0) << "the circles are filled with the brush as it stands";
    EXPECT_EQ(m_canvas.PenColor(), clRed);
    EXPECT_EQ(m_canvas.PenWidth(), 2);
    EXPECT_EQ(m_canvas.BrushColor(), clGreen) << "the refresh never sets the brush";
    EXPECT_EQ(m_canvas.PenPos(), (TPoint{275, 150})) << "the curve is closed back to its first point";
}

TEST_F(Refresh, CirclesOffDrawsTheSameCurveWithoutCircles) {
    RefreshIntoDir(3, false);
    const std::vector<uint32_t> plain = m_pixels;
    EXPECT_EQ(CountPixels(clBlack), 0) << "no circle interiors";
    EXPECT_EQ(m_canvas.PenWidth(), 2);

    // The second drawing needs an empty canvas: with the first curve still on it, the loop below
    // would find its red pixels whatever was drawn.
    std::fill(m_pixels.begin(), m_pixels.end(), clWhite);
    RefreshIntoDir(3, true);
    EXPECT_GT(CountPixels(clBlack), 0);
    for (size_t i = 0; i < plain.size(); ++i) {
        if (plain[i] != clRed) continue;
        ASSERT_EQ(m_pixels[i], clRed) << "curve pixel " << i % W << ", " << i / W;
    }
    EXPECT_EQ(ReadWholeFile(m_dir.file()), StartupFile);
}

// Nothing is cleared in between, so the second refresh starts with a full list, an existing file
// and the pen left at width 2; none of them may show in its result.
TEST_F(Refresh, RepeatedRefreshRewritesTheSameContent) {
    RefreshIntoDir(3, true);
    const std::vector<uint32_t> once = m_pixels;
    RefreshIntoDir(3, true);
    EXPECT_TRUE(m_pixels == once);
    EXPECT_EQ(ReadWholeFile(m_dir.file()), StartupFile);
}

namespace {

// The curve drawn from the result in NextPts exactly as the refresh's steps
// say, every point with its circle and its line, without the short cut that
// passes over repeated points.
void DrawEveryPoint(TCanvas& c, bool circles) {
    c.SetPenColor(clRed);
    // Reads what the last refresh left in the shared state, so it has to run after RefreshIntoDir
    // and before the corners change.
    for (int32_t i = 0; i < WorkCount; ++i) {
        const TPoint p{RoundCoord(NextPts[i].X), RoundCoord(NextPts[i].Y)};
        if (circles) {
            // The outline takes the thin pen and the line the wide one, so the width changes twice
            // for a point. The circle comes before the line that ends in it, which therefore lies
            // on top.
            c.SetPenWidth(1);
            c.Ellipse(p.X - 2, p.Y - 2, p.X + 2, p.Y + 2);
        }
        c.SetPenWidth(2);
        if (i == 0)
            c.MoveTo(p.X, p.Y);
        else
            c.LineTo(p.X, p.Y);
    }
    c.LineTo(RoundCoord(NextPts[0].X), RoundCoord(NextPts[0].Y));
}

}  // namespace

TEST_F(Refresh, PassingOverRepeatedPointsChangesNoPixel) {
    // In the first row the points lie at x 125, 175, 175 and 125: the turn repeats one, and the
    // closing line returns from the last 125 to the first.
    const TTable<std::vector<TPoint>, int32_t, const char*> rows = {
        {{{100, 150}, {200, 150}}, 1, "there and back: a point repeated once at the turn"},
        {{{100, 150}, {200, 150}}, 2, "pairs of equal points"},
        {{{100, 100}, {100, 100}, {200, 100}}, 3, "a corner entered twice"},
        {FramePolygon, 10, "runs of many equal points along the frame's edges"},
        {{{100, 150}, {104, 151}, {107, 150}, {109, 152}, {200, 300}}, 6, "corners a few pixels apart"},
    };
    for (const auto& [corners, passes, guards] : rows) {
        for (const bool circles : {true, false}) {
            SetCorners(corners);
            std::fill(m_pixels.begin(), m_pixels.end(), clWhite);
            // The round before left the pen at width 2; each round starts with the thin pen again.
            m_canvas.SetPenWidth(1);
            RefreshIntoDir(passes, circles);

            std::vector<uint32_t> every(m_pixels.size(), clWhite);
            TCanvas plain(every.data(), W, H, W);
            plain.SetBrushColor(clBlack);
            DrawEveryPoint(plain, circles);
            EXPECT_TRUE(m_pixels == every) << guards << (circles ? ", circles on" : ", circles off");
            // A point passed over must not leave the pen elsewhere either, which the pixels alone
            // would not tell.
            EXPECT_EQ(m_canvas.PenPos(), plain.PenPos()) << guards;
        }
    }
}
