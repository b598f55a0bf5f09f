// Differential tests of the fast paths against plainly written references:
// the coordinate rounding against its x87 long double form, the
// subdivision (SIMD double-double path and all) against the plainly written
// arithmetic in long double, the result list's number formatting against
// snprintf, and the canvas's short-cut cases against the pixel rules. Each
// compares bits, errors and buffer contents on many values, the edge cases
// of each rule included.
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "canvas.h"
#include "checked.h"
#include "polygon.h"
#include "resultlist.h"
#include "subdivide.h"

using namespace lumask;

namespace {

// The rounding in its plain form: the sum formed in x87
// extended precision, truncated toward zero.
int32_t ReferenceRound(double v) {
    const long double s = static_cast<long double>(v) + 0.5L;
    if (!(s > -2147483649.0L && s < 2147483648.0L)) throw RangeError();
    return static_cast<int32_t>(s);
}

// A rounding outcome: the integer, or INT64_MIN for a range error.
int64_t Outcome(int32_t (*round)(double), double v) {
    try {
        return round(v);
    } catch (const RangeError&) {
        return INT64_MIN;
    }
}

int32_t FastRound(double v) { return RoundCoord(v); }

std::string Hex(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%a", v);
    return buf;
}

// Checks RoundCoord against the reference on v and its neighbours within
// `steps` units in the last place; returns the number of mismatches
// reported (at most a few are printed).
int CompareAround(double v, int steps, int& reported) {
    int bad = 0;
    double lo = v, hi = v;
    for (int i = 0; i < steps; ++i) {
        lo = std::nextafter(lo, -INFINITY);
        hi = std::nextafter(hi, INFINITY);
    }
    for (double x = lo;; x = std::nextafter(x, INFINITY)) {
        const int64_t want = Outcome(ReferenceRound, x);
        const int64_t got = Outcome(FastRound, x);
        if (want != got) {
            ++bad;
            if (reported++ < 5) ADD_FAILURE() << "RoundCoord(" << Hex(x) << ") = " << got << ", reference " << want;
        }
        if (x == hi) break;
    }
    return bad;
}

}  // namespace

TEST(CoordinateRoundingFast, AgreesAroundEveryHalfBoundaryAndEdge) {
    int reported = 0;
    int bad = 0;
    // Halves and integers from -3000 to 3000, and around powers of two,
    // each with its neighbours: where truncation after adding 1/2 turns.
    for (int k = -6000; k <= 6000; ++k) bad += CompareAround(k * 0.5, 4, reported);
    for (int e = -60; e <= 40; ++e) {
        bad += CompareAround(std::ldexp(1.0, e), 4, reported);
        bad += CompareAround(-std::ldexp(1.0, e), 4, reported);
        bad += CompareAround(std::ldexp(1.0, e) + 0.5, 4, reported);
        bad += CompareAround(-std::ldexp(1.0, e) - 0.5, 4, reported);
    }
    // The range ends: -2^31 - 1 < v + 1/2 < 2^31.
    for (double v : {2147483647.5, 2147483647.0, 2147483648.0, -2147483648.0, -2147483648.5, -2147483649.0,
                     -2147483649.5, -2147483650.0, 0.5, -0.5, 0.0, 1.5, -1.5})
        bad += CompareAround(v, 64, reported);
    // Just below one half, where a double sum would round up to 1.
    bad += CompareAround(0.49999999999999994, 16, reported);
    bad += CompareAround(-0.49999999999999994, 16, reported);
    EXPECT_EQ(bad, 0);
}

TEST(CoordinateRoundingFast, AgreesOnSpecialValues) {
    const double specials[] = {0.0,
                               -0.0,
                               std::numeric_limits<double>::denorm_min(),
                               -std::numeric_limits<double>::denorm_min(),
                               DBL_MIN,
                               -DBL_MIN,
                               DBL_MAX,
                               -DBL_MAX,
                               INFINITY,
                               -INFINITY,
                               std::nan(""),
                               -std::nan(""),
                               0x1p-12,
                               -0x1p-12,
                               0x1p63,
                               -0x1p63,
                               0x1p52 + 1,
                               -0x1p52 - 1};
    for (double v : specials) EXPECT_EQ(Outcome(FastRound, v), Outcome(ReferenceRound, v)) << Hex(v);
}

TEST(CoordinateRoundingFast, AgreesOnMillionsOfRandomValues) {
    std::mt19937_64 rng(20240601);
    int reported = 0;
    int64_t bad = 0;
    for (int i = 0; i < 6'000'000; ++i) {
        double v;
        switch (i % 4) {
            case 0: {  // any bit pattern: every exponent, NaNs and infinities
                const uint64_t bits = rng();
                std::memcpy(&v, &bits, sizeof v);
                break;
            }
            case 1:  // uniform over the 32-bit range and a little beyond
                v = (std::ldexp(double(rng() >> 11), -53) * 2 - 1) * 2.2e9;
                break;
            case 2:  // pixel coordinates with fractions of every depth
                v = double(int64_t(rng() % 4000) - 2000) + std::ldexp(double(rng() >> 11), -53 - int(rng() % 20));
                break;
            default:  // a half plus or minus a few units in the last place
                v = std::nextafter(double(int64_t(rng() % 8000) - 4000) + 0.5, (rng() & 1) ? INFINITY : -INFINITY);
                break;
        }
        const int64_t want = Outcome(ReferenceRound, v);
        const int64_t got = Outcome(FastRound, v);
        if (want != got) {
            ++bad;
            if (reported++ < 5) ADD_FAILURE() << "RoundCoord(" << Hex(v) << ") = " << got << ", reference " << want;
        }
    }
    EXPECT_EQ(bad, 0);
}

namespace {

// The subdivision written out step by step, over its own
// copies of the buffers: long double arithmetic, values stored to double
// where the steps say "stored", four roundings per edge, checked sums.
struct TReferenceSubdivision {
    std::vector<TPointF> work;
    std::vector<TPointF> next;
    int32_t count = 0;
    int64_t edges = 0;  // edges cut so far, for the coverage the tests claim

    void Run(const std::vector<TPoint>& corners, int32_t cornerCount, int32_t passes) {
        constexpr long double EdgeDivisor = 2.82843L;
        constexpr long double OffsetDivisor = 1.41421L;
        constexpr double CutScale = 1.0;
        count = cornerCount;
        for (int32_t i = 0; i < count; ++i) work[i] = {double(corners[i].X), double(corners[i].Y)};
        const int32_t run = PassesThatFit(count, passes);
        if (run == 0) {
            for (int32_t i = 0; i < count; ++i) next[i] = work[i];
            return;
        }
        for (int32_t p = 0; p < run; ++p) {
            const int32_t n = count;
            edges += n;
            for (int32_t k = 0; k < n; ++k) {
                const TPointF h = work[k];
                const TPointF o = work[(k + 1) % n];
                const int32_t ax = ReferenceRound(h.X);
                const int32_t ay = ReferenceRound(h.Y);
                const int32_t bx = ReferenceRound(o.X);
                const int32_t by = ReferenceRound(o.Y);
                const double dx = static_cast<double>(static_cast<long double>(o.X) - h.X);
                const double dy = static_cast<double>(static_cast<long double>(o.Y) - h.Y);
                const double ux = static_cast<double>(dx / EdgeDivisor);
                const double uy = static_cast<double>(dy / EdgeDivisor);
                const double mx = static_cast<double>(CheckedAdd(ax, bx) / 2.0L);
                const double my = static_cast<double>(CheckedAdd(ay, by) / 2.0L);
                const long double sx = (CutScale * static_cast<long double>(ux)) / OffsetDivisor;
                const long double sy = (CutScale * static_cast<long double>(uy)) / OffsetDivisor;
                next[2 * k] = {static_cast<double>(mx - sx), static_cast<double>(my - sy)};
                next[2 * k + 1] = {static_cast<double>(sx + mx), static_cast<double>(sy + my)};
            }
            count = 2 * n;
            for (int32_t i = 0; i < count; ++i) work[i] = next[i];
        }
    }
};

bool SameBits(const TPointF& a, const TPointF& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A polygon of the kind named by `shape`, with `n` corners.
std::vector<TPoint> MakePolygon(int shape, int n, std::mt19937_64& rng) {
    std::vector<TPoint> c(static_cast<size_t>(n));
    auto any = [&](int64_t lo, int64_t hi) { return int32_t(lo + int64_t(rng() % uint64_t(hi - lo + 1))); };
    for (int i = 0; i < n; ++i) {
        switch (shape) {
            case 0:  // snapped corners in and around the window, as the mouse makes them
                c[i] = {any(-5, 65) * 10, any(-5, 60) * 10};
                break;
            case 1:  // a small polygon straddling zero: signs change, values pass near 0
                c[i] = {any(-3, 3), any(-3, 3)};
                break;
            case 2:  // far from the origin, where ulps are large
                c[i] = {any(-(1 << 29), 1 << 29), any(-(1 << 29), 1 << 29)};
                break;
            case 3:  // repeated and collinear corners: zero differences
                c[i] = {i / 3 * 10, 150};
                break;
            case 4:  // any pixel of the window
                c[i] = {any(0, 600), any(0, 560)};
                break;
            default:  // at the ends of the 32-bit range: overflow and range errors
                c[i] = {(rng() & 1) ? INT32_MAX - any(0, 2) : INT32_MIN + any(0, 2), any(-2, 2)};
                break;
        }
    }
    return c;
}

// Runs Subdivide and the reference from the same buffer contents and
// compares both whole buffers, the count and the error raised.
::testing::AssertionResult SubdivisionsAgree(const std::vector<TPoint>& corners, int32_t passes,
                                             TReferenceSubdivision& ref) {
    const int32_t n = int32_t(corners.size());
    for (int32_t i = 0; i < n; ++i) Corners[i] = corners[i];
    CornerCount = n;
    WorkCount = n;
    std::copy(WorkPts.begin(), WorkPts.end(), ref.work.begin());
    std::copy(NextPts.begin(), NextPts.end(), ref.next.begin());

    std::string fastError = "none", refError = "none";
    try {
        Subdivide(passes);
    } catch (const CoreError& e) {
        fastError = e.what();
    }
    try {
        ref.Run(corners, n, passes);
    } catch (const CoreError& e) {
        refError = e.what();
    }
    if (fastError != refError)
        return ::testing::AssertionFailure() << "error \"" << fastError << "\", reference \"" << refError << "\"";
    if (refError == "none" && WorkCount != ref.count)
        return ::testing::AssertionFailure() << "WorkCount " << WorkCount << ", reference " << ref.count;
    for (size_t i = 0; i < WorkPts.size(); ++i) {
        if (!SameBits(WorkPts[i], ref.work[i]))
            return ::testing::AssertionFailure() << "WorkPts[" << i << "] = (" << Hex(WorkPts[i].X) << ", "
                                                 << Hex(WorkPts[i].Y) << "), reference (" << Hex(ref.work[i].X)
                                                 << ", " << Hex(ref.work[i].Y) << ")";
        if (!SameBits(NextPts[i], ref.next[i]))
            return ::testing::AssertionFailure() << "NextPts[" << i << "] = (" << Hex(NextPts[i].X) << ", "
                                                 << Hex(NextPts[i].Y) << "), reference (" << Hex(ref.next[i].X)
                                                 << ", " << Hex(ref.next[i].Y) << ")";
    }
    return ::testing::AssertionSuccess();
}

class SubdivisionFast : public ::testing::Test {
protected:
    void SetUp() override {
        ClearPolygonState();
        ResetToFrame(100, 150, 400, 300);
        ref.work.assign(size_t(PointCapacity), {});
        ref.next.assign(size_t(PointCapacity), {});
    }
    void TearDown() override { ClearPolygonState(); }
    TReferenceSubdivision ref;
};

}  // namespace

TEST_F(SubdivisionFast, AgreesBitForBitOnManyPolygons) {
    // Over five million edges in all, every shape at every pass count
    // that fits; each run is compared whole, leftovers of earlier runs in
    // the buffers included. About one coordinate in a thousand takes the
    // exact fallback of the fast path, so thousands of those are compared
    // too.
    std::mt19937_64 rng(77);
    const char* shapes[] = {"snapped", "around zero", "far out", "repeated", "any pixel", "range ends"};
    for (int round = 0; round < 120; ++round) {
        for (int shape = 0; shape < 6; ++shape) {
            const int n = 2 + int(rng() % (round < 100 ? 40 : 3000));
            const int32_t passes = int32_t(rng() % 12);
            const std::vector<TPoint> corners = MakePolygon(shape, n, rng);
            ASSERT_TRUE(SubdivisionsAgree(corners, passes, ref))
                << shapes[shape] << " polygon of " << n << " corners, " << passes << " passes, round " << round;
        }
    }
    EXPECT_GT(ref.edges, 5'000'000);
}

TEST_F(SubdivisionFast, AgreesOnTheBenchmarkPolygons) {
    std::vector<TPoint> ring(64), figure(8192);
    for (int i = 0; i < 64; ++i) {
        const double t = 2 * M_PI * i / 64;
        ring[i] = {int32_t(std::lround(300 + 140 * std::cos(t))) / 10 * 10,
                   int32_t(std::lround(300 + 140 * std::sin(t))) / 10 * 10};
    }
    for (int i = 0; i < 8192; ++i) {
        const double t = 2 * M_PI * i / 8192;
        figure[i] = {int32_t(std::lround(300 + 190 * std::sin(37 * t))) / 10 * 10,
                     int32_t(std::lround(300 + 140 * std::sin(41 * t + 0.5))) / 10 * 10};
    }
    EXPECT_TRUE(SubdivisionsAgree({{100, 150}, {500, 150}, {500, 450}, {100, 450}}, 14, ref)) << "frame, 14 passes";
    EXPECT_TRUE(SubdivisionsAgree(ring, 10, ref)) << "64 corners, 10 passes";
    EXPECT_TRUE(SubdivisionsAgree(figure, 3, ref)) << "8192 corners, 3 passes";
}

TEST_F(SubdivisionFast, RaisesTheSameErrorAfterTheSameOutput) {
    struct Row {
        std::vector<TPoint> corners;
        int32_t passes;
        const char* guards;
    };
    const Row rows[] = {
        {{{INT32_MAX, 0}, {INT32_MAX, 0}, {0, 0}, {10, 10}, {20, 20}, {30, 30}}, 1,
         "midpoint sum overflows at the first edge"},
        {{{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}, {INT32_MAX, 5}, {INT32_MAX, 6}, {50, 0}}, 1,
         "overflow in the middle of a pass, after output was written"},
        {{{INT32_MAX, 0}, {INT32_MAX - 1, 0}, {INT32_MAX, 1}, {INT32_MAX - 1, 1}, {0, 0}, {1, 1}}, 3,
         "points beyond 2^31 - 1/2 after a pass: a range error in the next"},
        {{{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}, {0, 0}, {5, 5}}, 4, "the far ends of the range"},
    };
    for (const Row& r : rows) EXPECT_TRUE(SubdivisionsAgree(r.corners, r.passes, ref)) << r.guards;
}

TEST(PointLineFormatting, AgreesWithPrintf) {
    std::mt19937_64 rng(5);
    std::vector<int32_t> values = {0, 1, -1, 9, 10, 99, 100, 999, 1000, -999, -1000, INT32_MAX, INT32_MIN, 123456};
    for (int i = 0; i < 3000; ++i) values.push_back(int32_t(rng() % 1200) - 100);
    for (int i = 0; i < 500; ++i) values.push_back(int32_t(rng()));
    TResultList list;
    std::string want;
    for (size_t i = 0; i + 1 < values.size(); ++i) {
        list.AppendPoint(values[i], values[i + 1]);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%d, %d\r\n", values[i], values[i + 1]);
        want += buf;
    }
    EXPECT_EQ(list.Text(), want);
    ASSERT_EQ(list.Count(), int32_t(values.size() - 1));
    EXPECT_EQ(list.Line(0), "0, 1");
    EXPECT_EQ(list.Line(list.Count() - 1),
              std::to_string(values[values.size() - 2]) + ", " + std::to_string(values.back()));
}

namespace {

// A buffer of W x H pixels with a frame of guard pixels around it, so that
// a write past an edge shows.
struct TFramed {
    static constexpr int W = 24, H = 20, Border = 4, Stride = W + 2 * Border;
    static constexpr uint32_t Back = 0xFF101010u, Guard = 0x5A5A5A5Au;
    std::vector<uint32_t> mem = std::vector<uint32_t>(size_t(Stride * (H + 2 * Border)), Guard);
    TFramed() {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) *Px(x, y) = Back;
    }
    uint32_t* Px(int x, int y) { return mem.data() + (y + Border) * Stride + x + Border; }
    void Put(int64_t x, int64_t y, uint32_t c) {
        if (x >= 0 && y >= 0 && x < W && y < H) *Px(int(x), int(y)) = c;
    }
};

}  // namespace

TEST(CanvasFastPaths, OneStepLinesAreTheStartStamp) {
    // Every one-step line of pens 1 and 2 from every pixel of a small
    // picture and around it: the start pixel's stamp, clipped, and nothing
    // else (the end pixel is left out).
    for (int w = 1; w <= 2; ++w)
        for (int y = -2; y < TFramed::H + 2; ++y)
            for (int x = -2; x < TFramed::W + 2; ++x)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        if (dx == 0 && dy == 0) continue;
                        TFramed got, want;
                        TCanvas c(got.Px(0, 0), TFramed::W, TFramed::H, TFramed::Stride);
                        c.SetPenColor(clRed);
                        c.SetPenWidth(w);
                        c.MoveTo(x, y);
                        c.LineTo(x + dx, y + dy);
                        for (int sy = 0; sy < w; ++sy)
                            for (int sx = 0; sx < w; ++sx) want.Put(x + sx, y + sy, clRed);
                        ASSERT_EQ(got.mem, want.mem) << "pen " << w << " from (" << x << ", " << y << ") by (" << dx
                                                     << ", " << dy << ")";
                        ASSERT_EQ(c.PenPos(), (TPoint{x + dx, y + dy}));
                    }
}

TEST(CanvasFastPaths, RectanglesWithPenAndBrushOfOneColourFollowTheRule) {
    // Pen and brush alike (the corner markers) fill each row as one span;
    // the rule gives every pixel of the box that colour either way. Mixed
    // colours are compared too, through the same rule.
    std::mt19937_64 rng(9);
    for (int i = 0; i < 20000; ++i) {
        const int32_t l = int32_t(rng() % 40) - 8, t = int32_t(rng() % 36) - 8;
        const int32_t r = l + int32_t(rng() % 12) - 2, b = t + int32_t(rng() % 12) - 2;
        const int w = 1 + int(rng() % 3);
        const bool same = rng() & 1;
        const TColor pen = clBlack, brush = same ? clBlack : clBlue;
        TFramed got, want;
        TCanvas c(got.Px(0, 0), TFramed::W, TFramed::H, TFramed::Stride);
        c.SetPenWidth(w);
        c.SetPenColor(pen);
        c.SetBrushColor(brush);
        c.Rectangle(l, t, r, b);
        const int64_t x0 = std::min(l, r), x1 = std::max(l, r), y0 = std::min(t, b), y1 = std::max(t, b);
        for (int64_t y = y0; y < y1; ++y)
            for (int64_t x = x0; x < x1; ++x) {
                const bool edge = x - x0 < w || x1 - 1 - x < w || y - y0 < w || y1 - 1 - y < w;
                want.Put(x, y, edge ? pen : brush);
            }
        ASSERT_EQ(got.mem, want.mem) << "box " << l << ", " << t << ", " << r << ", " << b << ", pen " << w
                                     << (same ? ", one colour" : ", two colours");
    }
}
