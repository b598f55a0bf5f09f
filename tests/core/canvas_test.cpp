// SPDX-License-Identifier: MIT
#include "canvas.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "table.h"

using namespace lumask;

namespace {


// The colours of every picture: background, pen, brush.
constexpr TColor Back = clSilver;
constexpr TColor Pen = clRed;
constexpr TColor Brush = clBlue;
// Written around the picture; no colour has an alpha byte other than 0xFF.
constexpr uint32_t Guard = 0x5A5A5A5Au;

// A picture of width x height pixels inside guard words: Pad words before
// the first row and after the last, and two more on the right of each row
// (the stride is width + 2), so a write one pixel past any edge lands on a
// guard.
class TPicture {
public:
    static constexpr int Pad = 64;

    TPicture(int width, int height)
        : m_width(width), m_height(height), m_stride(width + 2),
          m_mem(size_t(2 * Pad + m_stride * height), Guard) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) Put(x, y, Back);
    }

    uint32_t* Bits() { return m_mem.data() + Pad; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Stride() const { return m_stride; }
    uint32_t At(int x, int y) const { return m_mem[size_t(Pad + y * m_stride + x)]; }
    // A write of the reference drawings below; ignores what lies outside.
    void Put(int64_t x, int64_t y, TColor c) {
        if (x >= 0 && y >= 0 && x < m_width && y < m_height) m_mem[size_t(Pad + y * m_stride + x)] = c;
    }

    ::testing::AssertionResult GuardsIntact() const {
        for (size_t i = 0; i < m_mem.size(); ++i) {
            const int64_t offset = int64_t(i) - Pad;
            const bool inPicture = offset >= 0 && offset < int64_t(m_stride) * m_height && offset % m_stride < m_width;
            if (!inPicture && m_mem[i] != Guard)
                return ::testing::AssertionFailure() << "guard word at offset " << offset << " from the first pixel was written";
        }
        return ::testing::AssertionSuccess();
    }

private:
    int m_width;
    int m_height;
    int m_stride;
    std::vector<uint32_t> m_mem;
};

char Symbol(uint32_t c) {
    switch (c) {
    case Back: return '.';
    case Pen: return '#';
    case Brush: return 'o';
    default: return '?';
    }
}

// Rows of the picture, one character per pixel, joined by line breaks.
std::string Render(const TPicture& p, int x0, int y0, int w, int h) {
    std::string s;
    for (int y = y0; y < y0 + h; ++y) {
        if (y > y0) s += '\n';
        for (int x = x0; x < x0 + w; ++x) s += Symbol(p.At(x, y));
    }
    return s;
}
std::string Render(const TPicture& p) { return Render(p, 0, 0, p.Width(), p.Height()); }

std::string Map(std::initializer_list<const char*> rows) {
    std::string s;
    for (const char* r : rows) {
        if (!s.empty()) s += '\n';
        s += r;
    }
    return s;
}

::testing::AssertionResult SamePicture(const TPicture& got, const TPicture& want) {
    for (int y = 0; y < want.Height(); ++y)
        for (int x = 0; x < want.Width(); ++x)
            if (got.At(x, y) != want.At(x, y))
                return ::testing::AssertionFailure()
                       << "first difference at (" << x << ", " << y << ")\ndrawn:\n"
                       << Render(got) << "\nexpected:\n" << Render(want);
    return ::testing::AssertionSuccess();
}

// A canvas over the picture with the test colours set.
TCanvas CanvasOn(TPicture& p, int penWidth = 1) {
    TCanvas c(p.Bits(), p.Width(), p.Height(), p.Stride());
    c.SetPenColor(Pen);
    c.SetBrushColor(Brush);
    c.SetPenWidth(penWidth);
    return c;
}

// The pixel rules written out naively, one pixel at a time, as the
// expectations for clipped and extreme shapes.

// Line: step i of n is the major coordinate a0 + i*sa and the minor one
// b0 + sb*round(i*d/n), an exact half rounded up; a w x w square at offset
// -(w-1)/2 is stamped at each. Only major coordinates near the picture are
// visited, so 32-bit extremes stay cheap.
void ReferenceLine(TPicture& p, TPoint from, TPoint to, int w) {
    const int64_t dx = int64_t(to.X) - from.X, dy = int64_t(to.Y) - from.Y;
    const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const bool xMajor = adx >= ady;
    const int64_t n = xMajor ? adx : ady, d = xMajor ? ady : adx;
    const int64_t a0 = xMajor ? from.X : from.Y, b0 = xMajor ? from.Y : from.X;
    const int64_t sa = (xMajor ? dx : dy) < 0 ? -1 : 1, sb = (xMajor ? dy : dx) < 0 ? -1 : 1;
    const int64_t size = xMajor ? p.Width() : p.Height();
    for (int64_t m = -w - 1; m <= size + w; ++m) {
        const int64_t i = (m - a0) * sa;
        if (i < 0 || i >= n) continue;
        const int64_t q = int64_t((__int128(2) * i * d + n) / (__int128(2) * n));
        const int64_t b = b0 + sb * q;
        const int64_t x = xMajor ? m : b, y = xMajor ? b : m;
        if (x < -w || y < -w || x > p.Width() + w || y > p.Height() + w) continue;
        for (int64_t sy = 0; sy < w; ++sy)
            for (int64_t sx = 0; sx < w; ++sx) p.Put(x - (w - 1) / 2 + sx, y - (w - 1) / 2 + sy, Pen);
    }
}

struct TBox {
    int64_t l, t, r, b;
};

TBox Normalised(int32_t l, int32_t t, int32_t r, int32_t b) {
    return {std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

bool InRect(const TBox& box, int64_t x, int64_t y) {
    return x >= box.l && x < box.r && y >= box.t && y < box.b;
}

// ((x - cx)/a)^2 + ((y - cy)/b)^2 <= 1 with cx = l + (W-1)/2, a = W/2 and so
// on, multiplied by 4*W^2*H^2: u^2 H^2 + v^2 W^2 <= W^2 H^2, u = 2x - 2l - (W-1).
bool InEllipse(const TBox& box, int64_t x, int64_t y) {
    if (!InRect(box, x, y)) return false;
    using u128 = unsigned __int128;
    const int64_t W = box.r - box.l, H = box.b - box.t;
    const int64_t u = 2 * (x - box.l) - (W - 1), v = 2 * (y - box.t) - (H - 1);
    const u128 uu = u128(u < 0 ? -u : u) * u128(u < 0 ? -u : u), vv = u128(v < 0 ? -v : v) * u128(v < 0 ? -v : v);
    const u128 WW = u128(W) * u128(W), HH = u128(H) * u128(H);
    const u128 lhsU = uu * HH, lhsV = vv * WW, rhs = WW * HH;
    return lhsU <= rhs && lhsV <= rhs - lhsU;
}

// A shape given by its inside test: pen where an outside pixel lies within
// w steps left, right, up or down, brush elsewhere inside.
template <class Inside>
void ReferenceShape(TPicture& p, int w, Inside inside, TColor pen = Pen, TColor brush = Brush) {
    for (int64_t y = 0; y < p.Height(); ++y)
        for (int64_t x = 0; x < p.Width(); ++x) {
            if (!inside(x, y)) continue;
            bool onEdge = false;
            for (int64_t k = 1; k <= w && !onEdge; ++k)
                onEdge = !inside(x - k, y) || !inside(x + k, y) || !inside(x, y - k) || !inside(x, y + k);
            p.Put(x, y, onEdge ? pen : brush);
        }
}

void ReferenceRectangle(TPicture& p, int w, TBox box, TColor pen = Pen, TColor brush = Brush) {
    ReferenceShape(p, w, [&](int64_t x, int64_t y) { return InRect(box, x, y); }, pen, brush);
}
void ReferenceEllipse(TPicture& p, int w, TBox box) {
    ReferenceShape(p, w, [&](int64_t x, int64_t y) { return InEllipse(box, x, y); });
}

}  // namespace

TEST(CanvasState, StartsWithBlackPenOfWidthOneWhiteBrushAtOrigin) {
    TCanvas c;
    EXPECT_EQ(c.PenColor(), clBlack);
    EXPECT_EQ(c.PenWidth(), 1);
    EXPECT_EQ(c.BrushColor(), clWhite);
    EXPECT_EQ(c.PenPos(), (TPoint{0, 0}));
}

TEST(CanvasState, PenWidthBelowOneCountsAsOne) {
    TCanvas c;
    c.SetPenWidth(0);
    EXPECT_EQ(c.PenWidth(), 1);
    c.SetPenWidth(-5);
    EXPECT_EQ(c.PenWidth(), 1);
}

TEST(CanvasState, SettingsPersistBetweenCalls) {
    TPicture p(12, 8);
    TCanvas c = CanvasOn(p, 2);
    c.MoveTo(2, 2);
    c.LineTo(6, 2);
    c.Rectangle(1, 4, 5, 7);
    c.Ellipse(6, 3, 10, 7);
    EXPECT_EQ(c.PenColor(), Pen);
    EXPECT_EQ(c.PenWidth(), 2);
    EXPECT_EQ(c.BrushColor(), Brush);
    EXPECT_EQ(c.PenPos(), (TPoint{6, 2})) << "rectangle and ellipse leave the position alone";
    c.LineTo(9, 2);
    // Width 2 throughout: the second line goes on from the first one's end,
    // and the rectangle and the circle have no room for the brush.
    EXPECT_EQ(Render(p), Map({
                             "............",
                             "............",
                             "..########..",
                             "..########..",
                             ".####.####..",
                             ".####.####..",
                             ".####..##...",
                             "............",
                         }));
}

TEST(CanvasState, SettingsAndPositionSurviveAttach) {
    TPicture first(8, 3), second(8, 3);
    TCanvas c = CanvasOn(first, 2);
    c.MoveTo(3, 1);
    c.Attach(second.Bits(), second.Width(), second.Height(), second.Stride());
    EXPECT_EQ(c.PenColor(), Pen);
    EXPECT_EQ(c.PenWidth(), 2);
    EXPECT_EQ(c.BrushColor(), Brush);
    EXPECT_EQ(c.PenPos(), (TPoint{3, 1}));
    c.LineTo(6, 1);
    EXPECT_EQ(Render(second), Map({"........", "...####.", "...####."}));
    EXPECT_EQ(Render(first), Map({"........", "........", "........"}));
    EXPECT_TRUE(first.GuardsIntact());
    EXPECT_TRUE(second.GuardsIntact());
}

TEST(CanvasState, LineToMovesThePositionAlsoWhenNothingShows) {
    TPicture p(5, 3);
    TCanvas c = CanvasOn(p);
    c.MoveTo(-100, 1);
    c.LineTo(-50, 1);
    EXPECT_EQ(c.PenPos(), (TPoint{-50, 1}));
    c.LineTo(INT32_MAX, INT32_MIN);
    EXPECT_EQ(c.PenPos(), (TPoint{INT32_MAX, INT32_MIN}));
    c.MoveTo(1, 1);
    c.LineTo(1, 1);
    EXPECT_EQ(c.PenPos(), (TPoint{1, 1}));
    EXPECT_EQ(Render(p), Map({".....", ".....", "....."}));
}

TEST(CanvasState, UnattachedCanvasDrawsNothing) {
    TCanvas c;
    c.LineTo(10, 10);
    c.Rectangle(0, 0, 5, 5);
    c.Ellipse(0, 0, 4, 4);
    c.FillBox({0, 0, 5, 5}, clRed);
    c.SetPixel(0, 0, clRed);
    EXPECT_EQ(c.Pixel(0, 0), 0u);
    EXPECT_EQ(c.PenPos(), (TPoint{10, 10}));
}

namespace {

struct TLineCase {
    const char* guards;
    TPoint from;
    TPoint to;
    int width;
    std::string map;  // of a 7 x 5 picture
};

}  // namespace

TEST(CanvasLine, DrawsTheStartPixelAndLeavesTheEndOut) {
    const TLineCase cases[] = {
        {"rightwards: end column left out", {1, 2}, {5, 2}, 1,
         Map({".......", ".......", ".####..", ".......", "......."})},
        {"leftwards: the start is drawn, the end left out", {5, 2}, {1, 2}, 1,
         Map({".......", ".......", "..####.", ".......", "......."})},
        {"downwards", {3, 0}, {3, 4}, 1, Map({"...#...", "...#...", "...#...", "...#...", "......."})},
        {"upwards", {3, 4}, {3, 0}, 1, Map({".......", "...#...", "...#...", "...#...", "...#..."})},
        {"diagonal down-right", {1, 0}, {5, 4}, 1, Map({".#.....", "..#....", "...#...", "....#..", "......."})},
        {"diagonal up-left", {5, 4}, {1, 0}, 1, Map({".......", "..#....", "...#...", "....#..", ".....#."})},
        {"diagonal down-left", {5, 0}, {1, 4}, 1, Map({".....#.", "....#..", "...#...", "..#....", "......."})},
        {"a line of length one is its start pixel", {2, 2}, {3, 2}, 1,
         Map({".......", ".......", "..#....", ".......", "......."})},
        {"shallow slope 2/5 rounds i*2/5: 0 0 1 1 2", {0, 0}, {5, 2}, 1,
         Map({"##.....", "..##...", "....#..", ".......", "......."})},
        {"steep slope 5/2 steps along y", {0, 0}, {2, 5}, 1,
         Map({"#......", "#......", ".#.....", ".#.....", "..#...."})},
        {"an exact half (step 1 of 4 by 2) rounds away from the start", {0, 0}, {4, 2}, 1,
         Map({"#......", ".##....", "...#...", ".......", "......."})},
        {"the same line drawn backwards rounds the other way", {4, 2}, {0, 0}, 1,
         Map({".#.....", "..##...", "....#..", ".......", "......."})},
        {"pen 2 horizontal: the pixel and the row below, one column right", {2, 2}, {5, 2}, 2,
         Map({".......", ".......", "..####.", "..####.", "......."})},
        {"pen 2 vertical", {3, 0}, {3, 3}, 2, Map({"...##..", "...##..", "...##..", "...##..", "......."})},
        {"pen 2 sloped: overlapping 2 x 2 squares", {1, 1}, {5, 4}, 2,
         Map({".......", ".##....", ".###...", "..####.", "...###."})},
        {"pen 2 of one step is a single square", {3, 3}, {4, 3}, 2,
         Map({".......", ".......", ".......", "...##..", "...##.."})},
        {"pen 3 centres its square on the pixel", {2, 2}, {5, 2}, 3,
         Map({".......", ".#####.", ".#####.", ".#####.", "......."})},
    };
    for (const TLineCase& k : cases) {
        SCOPED_TRACE(k.guards);
        TPicture p(7, 5);
        TCanvas c = CanvasOn(p, k.width);
        c.MoveTo(k.from.X, k.from.Y);
        c.LineTo(k.to.X, k.to.Y);
        EXPECT_EQ(Render(p), k.map);
        EXPECT_EQ(c.PenPos(), k.to);
        EXPECT_TRUE(p.GuardsIntact());
    }
}

TEST(CanvasLine, ToTheCurrentPositionDrawsNothing) {
    for (int width : {1, 2, 5}) {
        TPicture p(5, 5);
        TCanvas c = CanvasOn(p, width);
        c.MoveTo(2, 2);
        c.LineTo(2, 2);
        EXPECT_EQ(Render(p), Map({".....", ".....", ".....", ".....", "....."})) << "pen width " << width;
    }
}

TEST(CanvasLine, FourLinesAroundABoxDrawEachOutlinePixelOnce) {
    // The scene's frame: each line stops short of the corner the next starts at.
    TPicture p(7, 5);
    TCanvas c = CanvasOn(p);
    const TPoint corners[] = {{1, 1}, {5, 1}, {5, 3}, {1, 3}};
    for (int i = 0; i < 4; ++i) {
        c.MoveTo(corners[i].X, corners[i].Y);
        c.LineTo(corners[(i + 1) % 4].X, corners[(i + 1) % 4].Y);
    }
    EXPECT_EQ(Render(p), Map({".......", ".#####.", ".#...#.", ".#####.", "......."}));
}

TEST(CanvasLine, MatchesTheRuleForManyLines) {
    // Inside the picture, widths 1 and 2 take the stepping loop and wider
    // pens the row spans; both must give the pixels of the rule.
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> coord(4, 35);
    for (int width : {1, 2, 3, 4}) {
        for (int k = 0; k < 300; ++k) {
            const TPoint a{coord(rng), coord(rng)}, b{coord(rng), coord(rng)};
            TPicture got(40, 40), want(40, 40);
            TCanvas c = CanvasOn(got, width);
            c.MoveTo(a.X, a.Y);
            c.LineTo(b.X, b.Y);
            ReferenceLine(want, a, b, width);
            ASSERT_TRUE(SamePicture(got, want))
                << "(" << a.X << ", " << a.Y << ") to (" << b.X << ", " << b.Y << "), width " << width;
        }
    }
}

namespace {

struct TShapeCase {
    const char* guards;
    int32_t l, t, r, b;
    int width;
    std::string map;  // of a picture as wide and high as the map
};

int MapWidth(const std::string& map) { return int(map.find('\n') == std::string::npos ? map.size() : map.find('\n')); }
int MapHeight(const std::string& map) { return int(std::count(map.begin(), map.end(), '\n')) + 1; }

}  // namespace

TEST(CanvasRectangle, OutlinesWithThePenAndFillsWithTheBrush) {
    const TShapeCase cases[] = {
        {"corner marker: columns x-3 .. x+2 of corner (4, 4)", 1, 1, 7, 7, 1,
         Map({"........", ".######.", ".#oooo#.", ".#oooo#.", ".#oooo#.", ".#oooo#.", ".######.", "........"})},
        {"corners given in the wrong order are swapped", 7, 7, 1, 1, 1,
         Map({"........", ".######.", ".#oooo#.", ".#oooo#.", ".#oooo#.", ".#oooo#.", ".######.", "........"})},
        {"only right and bottom swapped", 7, 1, 1, 4, 1, Map({"........", ".######.", ".#oooo#.", ".######."})},
        {"one pixel wide: pen only", 2, 1, 3, 5, 1, Map({".....", "..#..", "..#..", "..#..", "..#.."})},
        {"one pixel high: pen only", 1, 1, 5, 2, 1, Map({"......", ".####.", "......"})},
        {"two pixels wide: no interior", 1, 1, 3, 4, 1, Map({"....", ".##.", ".##.", ".##."})},
        {"one by one", 1, 1, 2, 2, 1, Map({"...", ".#.", "..."})},
        {"pen 2 runs inward", 0, 0, 7, 6, 2,
         Map({"#######", "#######", "##ooo##", "##ooo##", "#######", "#######"})},
        {"pen 2 with no room for the brush", 0, 0, 4, 6, 2, Map({"####.", "####.", "####.", "####.", "####.", "####."})},
        {"pen 3 leaves a single brush pixel", 0, 0, 7, 7, 3,
         Map({"#######", "#######", "#######", "###o###", "#######", "#######", "#######"})},
    };
    for (const TShapeCase& k : cases) {
        SCOPED_TRACE(k.guards);
        TPicture p(MapWidth(k.map), MapHeight(k.map));
        TCanvas c = CanvasOn(p, k.width);
        c.Rectangle(k.l, k.t, k.r, k.b);
        EXPECT_EQ(Render(p), k.map);
        EXPECT_TRUE(p.GuardsIntact());
    }
}

TEST(CanvasRectangle, ZeroWidthOrHeightDrawsNothing) {
    const TBox boxes[] = {{2, 1, 2, 4}, {1, 3, 4, 3}, {2, 2, 2, 2}, {INT32_MIN, 1, INT32_MIN, 3}, {1, INT32_MAX, 3, INT32_MAX}};
    for (const TBox& b : boxes) {
        for (int width : {1, 3}) {
            TPicture p(5, 5);
            TCanvas c = CanvasOn(p, width);
            c.Rectangle(int32_t(b.l), int32_t(b.t), int32_t(b.r), int32_t(b.b));
            EXPECT_EQ(Render(p), Map({".....", ".....", ".....", ".....", "....."}))
                << b.l << ", " << b.t << ", " << b.r << ", " << b.b << " width " << width;
        }
    }
}

TEST(CanvasRectangle, LeavesThePenPositionAlone) {
    TPicture p(6, 6);
    TCanvas c = CanvasOn(p);
    c.MoveTo(1, 5);
    c.Rectangle(0, 0, 3, 3);
    EXPECT_EQ(c.PenPos(), (TPoint{1, 5}));
    c.LineTo(4, 5);
    EXPECT_EQ(Render(p, 0, 5, 6, 1), ".###..") << "the line starts at the position set before the rectangle";
}

TEST(CanvasEllipse, FourByFourIsTheVertexCircle) {
    // RefreshResult's circle around (x, y): Ellipse(x-2, y-2, x+2, y+2).
    TPicture p(6, 6);
    TCanvas c = CanvasOn(p);
    c.Ellipse(1, 1, 5, 5);
    EXPECT_EQ(Render(p), Map({"......", "..##..", ".#oo#.", ".#oo#.", "..##..", "......"}));
}

TEST(CanvasEllipse, FollowsTheInsideRule) {
    // Hand-checked against ((x-cx)/a)^2 + ((y-cy)/b)^2 <= 1 (see canvas.h).
    const TShapeCase cases[] = {
        {"1 x 1 is a pen pixel", 0, 0, 1, 1, 1, Map({"#"})},
        {"2 x 2 is all pen", 0, 0, 2, 2, 1, Map({"##", "##"})},
        {"3 x 3 takes its corners: (1/1.5)^2 * 2 < 1", 0, 0, 3, 3, 1, Map({"###", "#o#", "###"})},
        {"5 x 5", 0, 0, 5, 5, 1, Map({".###.", "#ooo#", "#ooo#", "#ooo#", ".###."})},
        {"6 x 4", 0, 0, 6, 4, 1, Map({".####.", "#oooo#", "#oooo#", ".####."})},
        {"7 x 3", 0, 0, 7, 3, 1, Map({".#####.", "#ooooo#", ".#####."})},
        {"1 x 5 is a pen column", 0, 0, 1, 5, 1, Map({"#", "#", "#", "#", "#"})},
        {"8 x 8", 0, 0, 8, 8, 1,
         Map({"..####..", ".#oooo#.", "#oooooo#", "#oooooo#", "#oooooo#", "#oooooo#", ".#oooo#.", "..####.."})},
        {"8 x 8 given bottom-right first", 8, 8, 0, 0, 1,
         Map({"..####..", ".#oooo#.", "#oooooo#", "#oooooo#", "#oooooo#", "#oooooo#", ".#oooo#.", "..####.."})},
        {"10 x 6", 0, 0, 10, 6, 1,
         Map({"..######..", ".#oooooo#.", "#oooooooo#", "#oooooooo#", ".#oooooo#.", "..######.."})},
        {"8 x 8 with pen 2: two steps from the outside", 0, 0, 8, 8, 2,
         Map({"..####..", ".######.", "##oooo##", "##oooo##", "##oooo##", "##oooo##", ".######.", "..####.."})},
        {"9 x 9 with pen 2", 0, 0, 9, 9, 2,
         Map({"..#####..", ".#######.", "##ooooo##", "##ooooo##", "##ooooo##", "##ooooo##", "##ooooo##",
              ".#######.", "..#####.."})},
    };
    for (const TShapeCase& k : cases) {
        SCOPED_TRACE(k.guards);
        TPicture p(MapWidth(k.map), MapHeight(k.map));
        TCanvas c = CanvasOn(p, k.width);
        c.Ellipse(k.l, k.t, k.r, k.b);
        EXPECT_EQ(Render(p), k.map);
        EXPECT_TRUE(p.GuardsIntact());
    }
}

TEST(CanvasEllipse, ZeroWidthOrHeightDrawsNothing) {
    TPicture p(5, 5);
    TCanvas c = CanvasOn(p);
    c.Ellipse(1, 1, 1, 4);
    c.Ellipse(1, 1, 4, 1);
    c.Ellipse(3, 3, 3, 3);
    EXPECT_EQ(Render(p), Map({".....", ".....", ".....", ".....", "....."}));
}

TEST(CanvasEllipse, LeavesThePenPositionAlone) {
    TPicture p(6, 6);
    TCanvas c = CanvasOn(p);
    c.MoveTo(3, 2);
    c.Ellipse(0, 0, 4, 4);
    c.Ellipse(-1, -1, 3, 3);
    EXPECT_EQ(c.PenPos(), (TPoint{3, 2}));
}

TEST(CanvasEllipse, ClippedVertexCircleAgreesWithTheShortCut) {
    // Wholly inside, a 4 x 4 circle of pen width 1 takes the short cut; cut
    // by an edge it is drawn the general way. At every position the visible
    // pixels must be those of the same circle.
    const char* circle[] = {".##.", "#oo#", "#oo#", ".##."};
    for (int y = -4; y <= 6; ++y) {
        for (int x = -4; x <= 8; ++x) {
            TPicture got(8, 6), want(8, 6);
            TCanvas c = CanvasOn(got);
            c.Ellipse(x, y, x + 4, y + 4);
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i)
                    if (circle[j][i] != '.') want.Put(x + i, y + j, circle[j][i] == '#' ? Pen : Brush);
            ASSERT_TRUE(SamePicture(got, want)) << "box at (" << x << ", " << y << ")";
            ASSERT_TRUE(got.GuardsIntact()) << "box at (" << x << ", " << y << ")";
        }
    }
}

TEST(CanvasEllipse, MatchesTheRuleForManySizes) {
    for (int width : {1, 2, 3}) {
        for (int h = 1; h <= 14; ++h) {
            for (int w = 1; w <= 14; ++w) {
                for (const TPoint at : {TPoint{1, 2}, TPoint{-3, 5}, TPoint{6, -4}}) {
                    TPicture got(18, 16), want(18, 16);
                    TCanvas c = CanvasOn(got, width);
                    c.Ellipse(at.X, at.Y, at.X + w, at.Y + h);
                    ReferenceEllipse(want, width, {at.X, at.Y, at.X + w, at.Y + h});
                    ASSERT_TRUE(SamePicture(got, want))
                        << w << " x " << h << " at (" << at.X << ", " << at.Y << "), pen " << width;
                }
            }
        }
    }
}

TEST(CanvasClip, LinesAtAndBeyondEveryEdge) {
    // Picture 20 x 15: columns 0..19, rows 0..14.
    const TTable<const char*, TPoint, TPoint> cases = {
        {"along the top row", {-5, 0}, {30, 0}},
        {"along the bottom row", {30, 14}, {-5, 14}},
        {"along the left column", {0, -5}, {0, 30}},
        {"along the right column", {19, 30}, {19, -5}},
        {"just above the top", {-5, -1}, {30, -1}},
        {"just below the bottom", {-5, 15}, {30, 15}},
        {"just left of the left edge", {-1, -5}, {-1, 30}},
        {"just right of the right edge", {20, -5}, {20, 30}},
        {"ending exactly on the right edge", {5, 7}, {20, 7}},
        {"starting exactly past the bottom edge", {5, 15}, {5, 0}},
        {"from inside out of the left", {10, 7}, {-40, 2}},
        {"from inside out of the top", {10, 7}, {13, -40}},
        {"from inside out of the right", {10, 7}, {60, 12}},
        {"from inside out of the bottom", {10, 7}, {6, 60}},
        {"across, corner to corner, far out", {-100, -75}, {120, 90}},
        {"across the other diagonal", {120, -90}, {-100, 75}},
        {"shallow, entering and leaving at the sides", {-1000, 3}, {1000, 11}},
        {"steep, entering and leaving at top and bottom", {4, -1000}, {17, 1000}},
        {"passing by a corner outside", {-10, 5}, {5, -10}},
        {"from INT32_MIN, INT32_MIN to the inside", {INT32_MIN, INT32_MIN}, {10, 7}},
        {"from INT32_MIN, INT32_MIN to (INT32_MAX, 5)", {INT32_MIN, INT32_MIN}, {INT32_MAX, 5}},
        {"from (INT32_MAX, INT32_MAX) to (INT32_MIN, INT32_MIN)", {INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN}},
        {"from (INT32_MIN, 7) to (INT32_MAX, 7)", {INT32_MIN, 7}, {INT32_MAX, 7}},
        {"from (3, INT32_MAX) to (3, INT32_MIN)", {3, INT32_MAX}, {3, INT32_MIN}},
        {"from (INT32_MIN, 0) to (INT32_MAX, 14)", {INT32_MIN, 0}, {INT32_MAX, 14}},
        {"from (INT32_MAX, INT32_MIN) to (0, 0), the end left out", {INT32_MAX, INT32_MIN}, {0, 0}},
        {"from (0, 0) to (INT32_MAX, INT32_MAX)", {0, 0}, {INT32_MAX, INT32_MAX}},
        {"from (INT32_MIN, INT32_MAX) to (INT32_MAX, INT32_MIN)", {INT32_MIN, INT32_MAX}, {INT32_MAX, INT32_MIN}},
        {"wholly outside at the extremes", {INT32_MIN, INT32_MIN}, {INT32_MIN + 5, INT32_MAX}},
        {"steep through the picture from the extremes", {INT32_MIN / 1000, INT32_MIN}, {INT32_MAX / 1000, INT32_MAX}},
    };
    for (int width : {1, 2, 3, 6}) {
        for (const auto& [guards, from, to] : cases) {
            SCOPED_TRACE(guards);
            TPicture got(20, 15), want(20, 15);
            TCanvas c = CanvasOn(got, width);
            c.MoveTo(from.X, from.Y);
            c.LineTo(to.X, to.Y);
            ReferenceLine(want, from, to, width);
            EXPECT_TRUE(SamePicture(got, want)) << "pen width " << width;
            EXPECT_TRUE(got.GuardsIntact()) << "pen width " << width;
        }
    }
}

TEST(CanvasClip, LinesPartlyOutsideMatchTheSameLinesDrawnInside) {
    // The same lines drawn into a large picture (wholly inside, stepping
    // loop) and into a small one that cuts them (row spans) must agree on
    // the small picture's pixels.
    std::mt19937 rng(777);
    std::uniform_int_distribution<int> coord(-30, 50);
    constexpr int Shift = 40;
    for (int width : {1, 2}) {
        for (int k = 0; k < 2000; ++k) {
            const TPoint a{coord(rng), coord(rng)}, b{coord(rng), coord(rng)};
            TPicture small(20, 20), large(120, 120);
            TCanvas cs = CanvasOn(small, width);
            cs.MoveTo(a.X, a.Y);
            cs.LineTo(b.X, b.Y);
            TCanvas cl = CanvasOn(large, width);
            cl.MoveTo(a.X + Shift, a.Y + Shift);
            cl.LineTo(b.X + Shift, b.Y + Shift);
            ASSERT_EQ(Render(small), Render(large, Shift, Shift, 20, 20))
                << "(" << a.X << ", " << a.Y << ") to (" << b.X << ", " << b.Y << "), width " << width;
            ASSERT_TRUE(small.GuardsIntact());
        }
    }
}

TEST(CanvasClip, ExtremeLinesAreCheap) {
    // A line walked step by step from INT32_MIN would take 2^32 steps; this
    // many of them only finish if the work is bounded by the picture.
    TPicture p(30, 20);
    TCanvas c = CanvasOn(p, 2);
    std::mt19937 rng(99);
    std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX);
    for (int k = 0; k < 2000; ++k) {
        c.MoveTo(any(rng), any(rng));
        c.LineTo(any(rng), any(rng));
    }
    for (int k = 0; k < 500; ++k) {
        c.Rectangle(any(rng), any(rng), any(rng), any(rng));
        c.Ellipse(any(rng), any(rng), any(rng), any(rng));
    }
    EXPECT_TRUE(p.GuardsIntact());
}

TEST(CanvasClip, RectanglesAndEllipsesAtAndBeyondEveryEdge) {
    // Picture 20 x 15.
    const TBox boxes[] = {
        {-3, -3, 5, 5},    {15, -3, 23, 5},   {-3, 10, 5, 18},  {15, 10, 23, 18},  // over each corner
        {-1, 2, 21, 13},   {2, -1, 18, 16},   {0, 0, 20, 15},   {-1, -1, 21, 16},  // at and just past the edges
        {1, 1, 19, 14},    {-4, 4, 1, 9},     {19, 4, 24, 9},   {6, -4, 11, 1},    // one column or row showing
        {6, 14, 11, 19},   {-9, 4, 0, 9},     {20, 4, 29, 9},   {6, -9, 11, 0},    // just outside
        {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},   // everything inside, edges far away
        {INT32_MIN, 3, INT32_MAX, 12},          // very wide, its left and right ends far outside
        {4, INT32_MIN, 16, INT32_MAX},          // very tall
        {INT32_MIN, INT32_MIN, 10, 8},          // huge, bottom-right corner inside
        {10, 8, INT32_MAX, INT32_MAX},          // huge, top-left corner inside
        {INT32_MIN, -2, INT32_MAX, INT32_MAX},      // just below the flat top of a huge ellipse
        {INT32_MIN, 0, INT32_MAX, INT32_MAX},       // its top on row 0
        {5, INT32_MIN, INT32_MAX, INT32_MAX},       // a huge one's left side on column 5
        {INT32_MIN, INT32_MIN, 15, INT32_MAX},      // its right side on column 14
        {INT32_MIN, INT32_MIN, INT32_MAX, 10},      // its bottom on row 9
        {-1832991949, -1832991949, 314491699, 314491699},  // radius 2^30, its arc at 45 degrees through (0, 0)
        {-20, INT32_MIN, 30, 5},            // bottom of a tall one
        {INT32_MIN, INT32_MIN, INT32_MIN + 10, INT32_MIN + 10},  // far away
        {INT32_MAX - 10, 0, INT32_MAX, 10},
        {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN},  // swapped
    };
    for (int width : {1, 2, 4}) {
        for (const TBox& b : boxes) {
            const auto where = [&] {
                std::ostringstream s;
                s << "box " << b.l << ", " << b.t << ", " << b.r << ", " << b.b << ", pen " << width;
                return s.str();
            };
            const int32_t l = int32_t(b.l), t = int32_t(b.t), r = int32_t(b.r), bt = int32_t(b.b);
            {
                TPicture got(20, 15), want(20, 15);
                TCanvas c = CanvasOn(got, width);
                c.Rectangle(l, t, r, bt);
                ReferenceRectangle(want, width, Normalised(l, t, r, bt));
                EXPECT_TRUE(SamePicture(got, want)) << "rectangle " << where();
                EXPECT_TRUE(got.GuardsIntact()) << "rectangle " << where();
            }
            {
                TPicture got(20, 15), want(20, 15);
                TCanvas c = CanvasOn(got, width);
                c.Ellipse(l, t, r, bt);
                ReferenceEllipse(want, width, Normalised(l, t, r, bt));
                EXPECT_TRUE(SamePicture(got, want)) << "ellipse " << where();
                EXPECT_TRUE(got.GuardsIntact()) << "ellipse " << where();
            }
        }
    }
}

TEST(CanvasClip, FillBoxOverThePictureCoversItAndNothingElse) {
    TPicture p(7, 4);
    TCanvas c = CanvasOn(p);
    c.FillBox({-5, -5, 20, 20}, Pen);
    EXPECT_EQ(Render(p), Map({"#######", "#######", "#######", "#######"}));
    EXPECT_TRUE(p.GuardsIntact());
}

TEST(CanvasClip, SetPixelOutsideIsIgnoredAndReadsAsZero) {
    TPicture p(3, 2);
    TCanvas c = CanvasOn(p);
    for (const TPoint q : {TPoint{-1, 0}, TPoint{3, 0}, TPoint{0, -1}, TPoint{0, 2}, TPoint{INT32_MIN, INT32_MIN},
                           TPoint{INT32_MAX, INT32_MAX}}) {
        c.SetPixel(q.X, q.Y, Pen);
        EXPECT_EQ(c.Pixel(q.X, q.Y), 0u) << q.X << ", " << q.Y;
    }
    c.SetPixel(2, 1, Brush);
    EXPECT_EQ(c.Pixel(2, 1), Brush);
    EXPECT_EQ(Render(p), Map({"...", "..o"}));
    EXPECT_TRUE(p.GuardsIntact());
}

// The short cuts of the drawing code against the rules above.

TEST(CanvasShortCuts, OneStepLinesAreTheStartStamp) {
    // Every one-step line of pens 1 and 2 from every pixel of a small
    // picture and around it: the start pixel's stamp, clipped, and nothing
    // else (the end pixel is left out).
    for (int w = 1; w <= 2; ++w)
        for (int y = -2; y < 22; ++y)
            for (int x = -2; x < 26; ++x)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        if (dx == 0 && dy == 0) continue;
                        TPicture got(24, 20), want(24, 20);
                        TCanvas c = CanvasOn(got, w);
                        c.MoveTo(x, y);
                        c.LineTo(x + dx, y + dy);
                        for (int sy = 0; sy < w; ++sy)
                            for (int sx = 0; sx < w; ++sx) want.Put(x + sx, y + sy, Pen);
                        const std::string where = "pen " + std::to_string(w) + " from (" + std::to_string(x) + ", " +
                                                  std::to_string(y) + ") by (" + std::to_string(dx) + ", " +
                                                  std::to_string(dy) + ")";
                        ASSERT_TRUE(SamePicture(got, want)) << where;
                        ASSERT_TRUE(got.GuardsIntact()) << where;
                        ASSERT_EQ(c.PenPos(), (TPoint{x + dx, y + dy})) << where;
                    }
}

TEST(CanvasShortCuts, RectanglesWithPenAndBrushOfOneColourFollowTheRule) {
    // Pen and brush alike (the corner markers) fill each row as one span;
    // the rule gives every pixel of the box that colour either way. Mixed
    // colours are compared too, through the same rule.
    std::mt19937_64 rng(9);
    for (int i = 0; i < 20000; ++i) {
        const int32_t l = int32_t(rng() % 40) - 8, t = int32_t(rng() % 36) - 8;
        const int32_t r = l + int32_t(rng() % 12) - 2, b = t + int32_t(rng() % 12) - 2;
        const int w = 1 + int(rng() % 3);
        const bool same = rng() & 1;
        const TColor brush = same ? Pen : Brush;
        TPicture got(24, 20), want(24, 20);
        TCanvas c = CanvasOn(got, w);
        c.SetBrushColor(brush);
        c.Rectangle(l, t, r, b);
        ReferenceRectangle(want, w, Normalised(l, t, r, b), Pen, brush);
        const std::string box = "box " + std::to_string(l) + ", " + std::to_string(t) + ", " + std::to_string(r) +
                                ", " + std::to_string(b) + ", pen " + std::to_string(w) +
                                (same ? ", one colour" : ", two colours");
        ASSERT_TRUE(SamePicture(got, want)) << box;
        ASSERT_TRUE(got.GuardsIntact()) << box;
    }
}

// The damage holds every pixel a drawing wrote, for every operation and pen,
// also where the drawing is clipped, and it grows by each drawing until it
// is reset (as over one paint): a picture cleared by its damage alone must
// come back to its background.
TEST(CanvasDamage, HoldsEveryWrittenPixel) {
    std::mt19937 rng(2024);
    TPicture pic(40, 30);
    TCanvas c(pic.Bits(), pic.Width(), pic.Height(), pic.Stride());
    c.SetBrushColor(Brush);
    const auto coord = [&](int range) { return int32_t(int(rng() % uint32_t(2 * range)) - range / 2); };
    for (int i = 0; i < 4000; ++i) {
        if (i % 4 == 0) c.ResetDamage();
        c.SetPenColor(i % 3 ? Pen : Brush);
        c.SetPenWidth(1 + int(rng() % 4));
        const int32_t x0 = coord(60), y0 = coord(50), x1 = coord(60), y1 = coord(50);
        switch (rng() % 5) {
            case 0: c.MoveTo(x0, y0); c.LineTo(x1, y1); break;
            case 1: c.MoveTo(x0, y0); c.LineTo(x0 + int32_t(rng() % 3) - 1, y0 + int32_t(rng() % 3) - 1); break;
            case 2: c.Rectangle(x0, y0, x1, y1); break;
            case 3: c.Ellipse(x0, y0, x1, y1); break;
            default: c.Ellipse(x0, y0, x0 + 4, y0 + 4); break;
        }
        const TPixelBox d = c.Damage();
        for (int y = 0; y < pic.Height(); ++y)
            for (int x = 0; x < pic.Width(); ++x) {
                const bool inside = x >= d.left && x < d.right && y >= d.top && y < d.bottom;
                ASSERT_TRUE(inside || pic.At(x, y) == Back) << "drawing " << i << " wrote (" << x << ", " << y << ")";
            }
        EXPECT_TRUE(d.Empty() || (d.left >= 0 && d.top >= 0 && d.right <= pic.Width() && d.bottom <= pic.Height()));
        c.FillBox(d, Back);
    }
    EXPECT_TRUE(pic.GuardsIntact());
    c.ResetDamage();
    c.SetPixel(-1, 3, Pen);
    c.MoveTo(-10, -10);
    c.LineTo(-20, 50);
    EXPECT_TRUE(c.Damage().Empty()) << "nothing drawn, nothing damaged";
}

// A repaint unites the boxes of what changed step by step, and a step that
// changed nothing gives an empty box, which must add nothing: the union
// grown to an empty box's corner would repaint from there, for {} from the
// window's top left.
TEST(CanvasDamage, AnEmptyBoxAddsNothingToAUnion) {
    const auto text = [](const TPixelBox& b) {
        return std::to_string(b.left) + " " + std::to_string(b.top) + " " + std::to_string(b.right) + " " +
               std::to_string(b.bottom);
    };
    const TPixelBox box{120, 140, 180, 160};
    const TTable<TPixelBox, const char*> rows = {
        {TPixelBox{}, "the empty box, at the origin"},
        {{300, 400, 300, 410}, "no columns, away from the box"},
        {{-50, -50, -60, 20}, "right before left, above and left of the box"},
        {{150, 150, 170, 150}, "no rows, inside the box"},
    };
    for (const auto& [empty, guards] : rows) {
        EXPECT_EQ(text(box.United(empty)), text(box)) << guards;
        EXPECT_EQ(text(empty.United(box)), text(box)) << guards;
    }
}

// A clip box: every operation writes exactly the pixels it writes without
// one that lie inside the box, so a part of a picture drawn again alone,
// every shape that crosses it in order, is pixel for pixel the whole
// picture there; outside the box nothing is written, not even the damage.
TEST(CanvasClipBox, DrawsInsideTheBoxWhatTheWholePictureHasThere) {
    std::mt19937 rng(7);
    const auto coord = [&](int range) { return int32_t(int(rng() % uint32_t(2 * range)) - range / 2); };
    for (int round = 0; round < 300; ++round) {
        TPicture whole(48, 36), part(48, 36);
        TCanvas w(whole.Bits(), whole.Width(), whole.Height(), whole.Stride());
        TCanvas p(part.Bits(), part.Width(), part.Height(), part.Stride());
        // Boxes inside, across an edge, beyond it and empty.
        const int32_t l = coord(60), t = coord(50);
        const TPixelBox box{l, t, l + int32_t(rng() % 30), t + int32_t(rng() % 25)};
        p.SetClip(box);
        p.ResetDamage();
        for (int i = 0; i < 40; ++i) {
            const TColor pen = i % 3 ? Pen : Brush, brush = i % 2 ? Brush : clGreen;
            const int width = 1 + int(rng() % 4);
            const int32_t x0 = coord(70), y0 = coord(60), x1 = coord(70), y1 = coord(60);
            const unsigned kind = rng() % 6;
            for (TCanvas* c : {&w, &p}) {
                c->SetPenColor(pen);
                c->SetBrushColor(brush);
                c->SetPenWidth(width);
                switch (kind) {
                    case 0: c->MoveTo(x0, y0); c->LineTo(x1, y1); break;
                    case 1: c->MoveTo(x0, y0); c->LineTo(x0 + int32_t(i % 3) - 1, y0 + int32_t(i / 3 % 3) - 1); break;
                    case 2: c->Rectangle(x0, y0, x1, y1); break;
                    case 3: c->Ellipse(x0, y0, x1, y1); break;
                    case 4: c->Ellipse(x0, y0, x0 + 4, y0 + 4); break;
                    default: c->SetPixel(x0 / 2, y0 / 2, pen); break;
                }
            }
        }
        const TPixelBox d = p.Damage();
        for (int y = 0; y < whole.Height(); ++y)
            for (int x = 0; x < whole.Width(); ++x) {
                const bool inside = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
                ASSERT_EQ(part.At(x, y), inside ? whole.At(x, y) : Back)
                    << "(" << x << ", " << y << ") with the clip " << box.left << ", " << box.top << " .. "
                    << box.right << ", " << box.bottom << ", round " << round;
                if (part.At(x, y) != Back) {
                    ASSERT_TRUE(x >= d.left && x < d.right && y >= d.top && y < d.bottom) << "damage, round " << round;
                }
            }
        EXPECT_TRUE(d.Empty() || box.Intersected(d) == d) << "the damage stays inside the clip, round " << round;
        EXPECT_EQ(p.PenPos(), w.PenPos());
        ASSERT_TRUE(part.GuardsIntact());
    }
}
