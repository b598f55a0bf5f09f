// Differential tests of the fast paths against plainly written references:
// the coordinate rounding against its x87 long double form, the
// subdivision's vectorised path against its plain path, the result list's
// number formatting against snprintf, and the canvas's short-cut cases
// against the pixel rules. Each compares bits, errors and buffer contents on
// many values, the edge cases of each rule included.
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

// What one run of Subdivide left: the error it raised ("none" if it
// completed), WorkCount and both whole buffers, leftovers included.
struct TRunResult {
    std::string error = "none";
    int32_t workCount = 0;
    std::vector<TPointF> work, next;
};

TRunResult RunPath(bool vectorised, const std::vector<TPoint>& corners, int32_t passes,
                   const std::vector<TPointF>& work, const std::vector<TPointF>& next) {
    SetVectorisedSubdivision(vectorised);
    const int32_t n = int32_t(corners.size());
    for (int32_t i = 0; i < n; ++i) Corners[i] = corners[i];
    CornerCount = n;
    WorkCount = n;
    WorkPts = work;
    NextPts = next;
    TRunResult r;
    try {
        Subdivide(passes);
    } catch (const CoreError& e) {
        r.error = e.what();
    }
    r.workCount = WorkCount;
    r.work = WorkPts;
    r.next = NextPts;
    return r;
}

bool SameBits(const TPointF& a, const TPointF& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

::testing::AssertionResult SameBuffer(const char* name, const std::vector<TPointF>& fast,
                                      const std::vector<TPointF>& plain) {
    for (size_t i = 0; i < fast.size(); ++i)
        if (!SameBits(fast[i], plain[i]))
            return ::testing::AssertionFailure() << name << "[" << i << "] = (" << Hex(fast[i].X) << ", "
                                                 << Hex(fast[i].Y) << "), plain path (" << Hex(plain[i].X) << ", "
                                                 << Hex(plain[i].Y) << ")";
    return ::testing::AssertionSuccess();
}

// Runs Subdivide on the vectorised and on the plain path from the same
// buffer contents and compares the error, WorkCount and both whole buffers,
// so that a pass abandoned part way must have written the same entries.
::testing::AssertionResult PathsAgree(const std::vector<TPoint>& corners, int32_t passes) {
    const std::vector<TPointF> work = WorkPts, next = NextPts;
    const TRunResult fast = RunPath(true, corners, passes, work, next);
    const TRunResult plain = RunPath(false, corners, passes, work, next);
    if (fast.error != plain.error)
        return ::testing::AssertionFailure() << "error \"" << fast.error << "\", plain path \"" << plain.error << "\"";
    if (fast.workCount != plain.workCount)
        return ::testing::AssertionFailure() << "WorkCount " << fast.workCount << ", plain path " << plain.workCount;
    if (auto r = SameBuffer("WorkPts", fast.work, plain.work); !r) return r;
    return SameBuffer("NextPts", fast.next, plain.next);
}

// A polygon of the kind named by `shape`, with `n` corners.
std::vector<TPoint> MakePolygon(int shape, int n, std::mt19937_64& rng) {
    std::vector<TPoint> c(static_cast<size_t>(n));
    auto any = [&](int64_t lo, int64_t hi) { return int32_t(lo + int64_t(rng() % uint64_t(hi - lo + 1))); };
    // Per polygon, so that its edges stay short: which axis takes the large
    // coordinates, and whether they are mirrored below zero.
    const bool swapAxes = rng() & 1, mirror = rng() % 4 == 0;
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
            case 5:  // across 2^30 (and its mirror): points between two corners may
                     // round to 2^30, and two such endpoints sum to 2^31
                c[i] = {(mirror ? -1 : 1) * ((1 << 30) + any(-40, 8)), any(-3, 3)};
                if (swapAxes) std::swap(c[i].X, c[i].Y);
                break;
            default:  // at the ends of the 32-bit range: overflow and range errors
                c[i] = {(rng() & 1) ? INT32_MAX - any(0, 40) : INT32_MIN + any(0, 40), any(-2, 2)};
                if (swapAxes) std::swap(c[i].X, c[i].Y);
                break;
        }
    }
    return c;
}

class SubdivisionPaths : public ::testing::Test {
protected:
    void SetUp() override {
        ClearPolygonState();
        ResetToFrame(100, 150, 400, 300);
        SetVectorisedSubdivision(true);
        if (!VectorisedSubdivisionInUse()) GTEST_SKIP() << "this processor has no AVX2 and FMA: only the plain path runs";
    }
    void TearDown() override {
        SetVectorisedSubdivision(vectorised_);
        ClearPolygonState();
    }
    const bool vectorised_ = VectorisedSubdivisionInUse();
};

}  // namespace

TEST_F(SubdivisionPaths, AgreeBitForBitOnManyPolygons) {
    // Every shape at every pass count that fits, millions of edges in all;
    // each run is compared whole, leftovers of earlier runs in the buffers
    // included. About one coordinate in a thousand takes the exact fallback
    // of the fast path, so thousands of those are compared too, and the
    // shapes near +-2^30 and +-2^31 end many runs with an error part way
    // through a pass.
    std::mt19937_64 rng(77);
    const char* shapes[] = {"snapped", "around zero", "far out", "repeated", "any pixel", "near 2^30", "range ends"};
    for (int round = 0; round < 120; ++round) {
        for (int shape = 0; shape < 7; ++shape) {
            const int n = 2 + int(rng() % (round < 100 ? 40 : 3000));
            const int32_t passes = int32_t(rng() % 12);
            const std::vector<TPoint> corners = MakePolygon(shape, n, rng);
            ASSERT_TRUE(PathsAgree(corners, passes))
                << shapes[shape] << " polygon of " << n << " corners, " << passes << " passes, round " << round;
        }
    }
}

TEST_F(SubdivisionPaths, AgreeOnTheBenchmarkPolygons) {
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
    EXPECT_TRUE(PathsAgree({{100, 150}, {500, 150}, {500, 450}, {100, 450}}, 14)) << "frame, 14 passes";
    EXPECT_TRUE(PathsAgree(ring, 10)) << "64 corners, 10 passes";
    EXPECT_TRUE(PathsAgree(figure, 3)) << "8192 corners, 3 passes";
}

TEST_F(SubdivisionPaths, RaiseTheSameErrorAfterTheSameOutput) {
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
        {{{0, 1073741804}, {0, 1073741830}}, 2,
         "points in [2^30 - 1/2, 2^30) round to 2^30, and two of them sum to 2^31"},
        {{{1073741804, 0}, {1073741830, 0}}, 2, "the same in x"},
        {{{0, 0}, {10, 0}, {20, 0}, {1073741822, 0}, {1073741824, 0}, {1073741822, 0}, {30, 0}, {40, 0}}, 2,
         "the same in the middle of a vectorised pass, after output was written"},
        {{{0, -1073741804}, {0, -1073741830}}, 3, "the mirror below -2^30 fits"},
        {{{0, 1073741823}, {0, 1073741823}, {0, 1073741824}, {0, 1073741824}}, 1, "2^30 - 1 and 2^30 exactly"},
    };
    for (const Row& r : rows) EXPECT_TRUE(PathsAgree(r.corners, r.passes)) << r.guards;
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
