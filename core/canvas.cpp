// SPDX-License-Identifier: MIT
#include "canvas.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>

namespace lumask {

namespace {

using i128 = __int128;
using u128 = unsigned __int128;

// Steps i of a line, first..last inclusive; empty when first > last.
struct TRange {
    int64_t first;
    int64_t last;
    bool Empty() const { return first > last; }
};

TRange Intersect(TRange a, TRange b) {
    return {std::max(a.first, b.first), std::min(a.last, b.last)};
}

// The buffer and its clip box (columns left .. right-1, rows top ..
// bottom-1) as plain numbers, so that every range below is computed in 64
// bits and never wraps.
struct TView {
    uint32_t* bits;
    int64_t stride;
    int64_t left;
    int64_t top;
    int64_t right;
    int64_t bottom;

    TView(const TCanvas& c)
        : bits(c.Bits()), stride(c.Stride()), left(c.Clip().left), top(c.Clip().top), right(c.Clip().right),
          bottom(c.Clip().bottom) {}

    uint32_t* At(int64_t x, int64_t y) const { return bits + y * stride + x; }
    // Fills columns x0..x1 of row y, the row being inside the clip; the
    // columns are clipped here, once per span.
    void Span(int64_t y, int64_t x0, int64_t x1, TColor c) const {
        x0 = std::max<int64_t>(x0, left);
        x1 = std::min<int64_t>(x1, right - 1);
        if (x0 <= x1) std::fill_n(At(x0, y), x1 - x0 + 1, c);
    }
};

// The square a pen of width w stamps around a line pixel (x, y): columns
// x - PenBefore(w) .. x + PenAfter(w), and the same offsets for rows. For
// w = 2 that is columns x and x + 1, rows y and y + 1: the pixel and its
// neighbours to the right, below and below-right. (Stamping up and to the
// left instead would bury the brush-filled centre of a 4 x 4 circle drawn
// at a curve point under the curve's own line.)
int64_t PenBefore(int w) { return (w - 1) / 2; }
int64_t PenAfter(int w) { return w / 2; }

// A line from the current position to the end point as Bresenham's line
// algorithm draws it, in closed form. The major axis is the one with the
// larger extent (x when both are equal), n is that extent and d the minor
// one, 0 <= d <= n. Step i = 0 .. n-1 draws the pixel with major coordinate
// major0 + majorSign*i and minor coordinate minor0 + minorSign*Offset(i),
// Offset(i) = round(i*d/n) with an exact half rounded up, away from the
// start point (so Offset(i) = floor((2*i*d + n) / (2*n))). Step n would be
// the end point, which is left out.
//
// Coordinates are 32-bit, so n, d < 2^32 and 2*i*d + n < 2^66: the closed
// form is evaluated in 128 bits. That lets a clipped line jump straight to
// its first visible step instead of walking towards it.
struct TSteps {
    int64_t n;
    int64_t d;
    int64_t major0;
    int64_t minor0;
    int64_t majorSign;
    int64_t minorSign;

    int64_t Major(int64_t i) const { return major0 + majorSign * i; }
    int64_t Offset(int64_t i) const {
        if (d == 0) return 0;
        return int64_t((i128(2) * i * d + n) / (i128(2) * n));
    }
    int64_t Minor(int64_t i) const { return minor0 + minorSign * Offset(i); }

    // The smallest step i >= 0 with Offset(i) >= k, or n when no step below
    // n reaches k. Offset(i) >= k  <=>  2*i*d >= n*(2k - 1).
    int64_t FirstOffsetAtLeast(int64_t k) const {
        if (k <= 0) return 0;
        if (d == 0) return n;
        const i128 num = i128(n) * (i128(2) * k - 1);
        const i128 den = i128(2) * d;
        return int64_t(std::min<i128>((num + den - 1) / den, n));
    }
    // The steps whose major coordinate lies in lo..hi.
    TRange MajorIn(int64_t lo, int64_t hi) const {
        const TRange r = majorSign > 0 ? TRange{lo - major0, hi - major0}
                                       : TRange{major0 - hi, major0 - lo};
        return Intersect(r, {0, n - 1});
    }
    // The steps whose minor coordinate lies in lo..hi: Offset is monotonic
    // in i, so they form one range.
    TRange MinorIn(int64_t lo, int64_t hi) const {
        const int64_t qlo = minorSign > 0 ? lo - minor0 : minor0 - hi;
        const int64_t qhi = minorSign > 0 ? hi - minor0 : minor0 - lo;
        if (qlo > qhi) return {0, -1};
        return Intersect({FirstOffsetAtLeast(qlo), FirstOffsetAtLeast(qhi + 1) - 1}, {0, n - 1});
    }
};

// Draws all n steps of a line whose stamps all lie inside the buffer; p is
// the top-left pixel of the first stamp. This is the incremental form of
// TSteps: r holds (2*i*d + n) mod 2n, and the minor coordinate advances when
// it wraps.
template <int PenWidth>
void StepInside(uint32_t* p, ptrdiff_t stride, ptrdiff_t majorStep, ptrdiff_t minorStep,
                int64_t n, int64_t d, TColor c) {
    const int64_t twoN = 2 * n;
    const int64_t twoD = 2 * d;
    int64_t r = n;
    for (int64_t i = 0; i < n; ++i) {
        if constexpr (PenWidth == 1) {
            *p = c;
        } else {
            static_assert(PenWidth == 2);
            p[0] = c;
            p[1] = c;
            p[stride] = c;
            p[stride + 1] = c;
        }
        p += majorStep;
        r += twoD;
        if (r >= twoN) {
            r -= twoN;
            p += minorStep;
        }
    }
}

// Draws the part of a line that touches the buffer, for any coordinates and
// pen width, row by row. The steps whose stamps cover a row form one range
// (the row coordinate is monotonic in i), and since the column moves by at
// most one per step and a stamp is at least one pixel wide, their stamps
// cover one unbroken span of that row. So each row costs a few divisions
// and one fill, and only rows the line crosses inside the buffer are
// visited: the work is bounded by the buffer, not by the line's length.
void LineRows(const TView& v, const TSteps& s, bool xMajor, int penWidth, TColor c) {
    const int64_t before = PenBefore(penWidth);
    const int64_t after = PenAfter(penWidth);
    const auto xIn = [&](int64_t lo, int64_t hi) { return xMajor ? s.MajorIn(lo, hi) : s.MinorIn(lo, hi); };
    const auto yIn = [&](int64_t lo, int64_t hi) { return xMajor ? s.MinorIn(lo, hi) : s.MajorIn(lo, hi); };
    const auto xAt = [&](int64_t i) { return xMajor ? s.Major(i) : s.Minor(i); };
    const auto yAt = [&](int64_t i) { return xMajor ? s.Minor(i) : s.Major(i); };

    // A stamp around (x, y) touches the clip when x lies in
    // left-after .. right-1+before, and likewise y.
    const TRange seen =
        Intersect(xIn(v.left - after, v.right - 1 + before), yIn(v.top - after, v.bottom - 1 + before));
    if (seen.Empty()) return;
    const int64_t y0 = yAt(seen.first);
    const int64_t y1 = yAt(seen.last);
    const int64_t rowFirst = std::max<int64_t>(std::min(y0, y1) - before, v.top);
    const int64_t rowLast = std::min<int64_t>(std::max(y0, y1) + after, v.bottom - 1);
    for (int64_t row = rowFirst; row <= rowLast; ++row) {
        // Stamps around rows row-after .. row+before cover this row.
        const TRange steps = Intersect(yIn(row - after, row + before), seen);
        if (steps.Empty()) continue;
        const int64_t xa = xAt(steps.first);
        const int64_t xb = xAt(steps.last);
        v.Span(row, std::min(xa, xb) - before, std::max(xa, xb) + after, c);
    }
}

// floor(sqrt(s)) for any 128-bit s; the result is below 2^64.
uint64_t Isqrt(u128 s) {
    if (s == 0) return 0;
    // The floating estimate is close (within a few units where long double
    // has a 64-bit significand, within about 2^11 where it is a double). One
    // exact Newton step from it lands at or just above the root, whatever
    // side the estimate was on, and the loop removes the last units.
    const long double est = std::sqrt(static_cast<long double>(s));
    u128 r = est < 1.0L ? 1 : est >= 0x1p64L ? ~uint64_t(0) : static_cast<uint64_t>(est);
    r = (r + s / r) / 2;
    while (r > ~uint64_t(0) || r * r > s) --r;
    return static_cast<uint64_t>(r);
}

// The inside set of an ellipse with box columns l .. l+w-1 and rows
// t .. t+h-1 (w, h >= 1): pixel (x, y) is inside when
//     ((x - cx) / a)^2 + ((y - cy) / b)^2 <= 1,
//     cx = l + (w-1)/2, cy = t + (h-1)/2, a = w/2, b = h/2,
// the centres and semi-axes being real numbers; so the ellipse is symmetric
// in its box and touches all four sides. With u = 2(x - cx) and
// v = 2(y - cy), both integers, the test is u^2*h^2 <= w^2*(h^2 - v^2); for
// pixels of the box both sides are below 2^128. Each row's inside pixels
// form one span symmetric about cx, and spans shrink as |v| grows.
struct TEllipse {
    int64_t left;
    int64_t top;
    uint64_t w;
    uint64_t h;

    TRange Row(int64_t y) const {
        if (y < top || y >= top + int64_t(h)) return {0, -1};
        const int64_t v = 2 * (y - top) - int64_t(h - 1);
        const uint64_t av = uint64_t(v < 0 ? -v : v);
        const u128 rhs = u128(w * w) * (h * h - av * av);
        // The largest |u| with (|u|*h)^2 <= rhs, then of the parity of w - 1
        // (u runs over w-1, w-3, ..., -(w-1)).
        uint64_t m = Isqrt(rhs) / h;
        if ((m ^ (w - 1)) & 1) {
            if (m == 0) return {0, -1};
            --m;
        }
        return {left + int64_t((w - 1 - m) / 2), left + int64_t((w - 1 + m) / 2)};
    }
};

// Orders a box's edges; false when it is empty.
bool Normalise(int64_t& left, int64_t& top, int64_t& right, int64_t& bottom) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    return left < right && top < bottom;
}

}  // namespace

void TCanvas::Attach(uint32_t* bits, int width, int height, int stridePixels) {
    assert(bits == nullptr || width <= 0 || stridePixels >= width);
    m_bits = bits;
    const bool empty = bits == nullptr || width <= 0 || height <= 0;
    m_width = empty ? 0 : width;
    m_height = empty ? 0 : height;
    m_stride = stridePixels;
    ClearClip();
}

void TCanvas::SetClip(TPixelBox box) { m_clip = box.Intersected({0, 0, m_width, m_height}); }

TPixelBox TPixelBox::Intersected(const TPixelBox& b) const {
    const TPixelBox r{std::max(left, b.left), std::max(top, b.top), std::min(right, b.right), std::min(bottom, b.bottom)};
    return r.Empty() ? TPixelBox{} : r;
}

TPixelBox TPixelBox::United(const TPixelBox& b) const {
    if (Empty()) return b;
    if (b.Empty()) return *this;
    return {std::min(left, b.left), std::min(top, b.top), std::max(right, b.right), std::max(bottom, b.bottom)};
}

void TCanvas::FillBox(TPixelBox box, TColor c) {
    const int64_t x0 = std::max(box.left, m_clip.left), x1 = std::min(box.right, m_clip.right);
    const int64_t y0 = std::max(box.top, m_clip.top), y1 = std::min(box.bottom, m_clip.bottom);
    if (x0 >= x1 || y0 >= y1) return;
    for (int64_t y = y0; y < y1; ++y) std::fill_n(m_bits + y * m_stride + x0, x1 - x0, c);
    Damaged(x0, y0, x1 - 1, y1 - 1);
}

namespace {

// Every line that LineTo's one-step case does not take; out of line so
// that that case needs no stack frame.
[[gnu::noinline]] void LineGeneral(TCanvas& c, TPoint from, int32_t x, int32_t y) {
    const int64_t dx = int64_t(x) - from.X;
    const int64_t dy = int64_t(y) - from.Y;
    const int penWidth = c.PenWidth();
    const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    const int64_t sx = dx < 0 ? -1 : 1;
    const int64_t sy = dy < 0 ? -1 : 1;
    const TSteps s = xMajor ? TSteps{dx * sx, dy * sy, from.X, from.Y, sx, sy}
                            : TSteps{dy * sy, dx * sx, from.Y, from.X, sy, sx};

    // The clip test, once per line: the box of both end points, grown by
    // the stamp, inside the clip means every stamp is.
    const int64_t before = PenBefore(penWidth);
    const int64_t after = PenAfter(penWidth);
    const TPixelBox clip = c.Clip();
    // Every stamp lies in the box of both end points grown by the stamp.
    const int64_t boxX0 = std::max<int64_t>(std::min<int64_t>(from.X, x) - before, clip.left);
    const int64_t boxY0 = std::max<int64_t>(std::min<int64_t>(from.Y, y) - before, clip.top);
    const int64_t boxX1 = std::min<int64_t>(std::max<int64_t>(from.X, x) + after, clip.right - 1);
    const int64_t boxY1 = std::min<int64_t>(std::max<int64_t>(from.Y, y) + after, clip.bottom - 1);
    if (boxX0 > boxX1 || boxY0 > boxY1) return;
    c.Damaged(boxX0, boxY0, boxX1, boxY1);
    const bool inside = penWidth <= 2 && std::min<int64_t>(from.X, x) - before >= clip.left &&
                        std::min<int64_t>(from.Y, y) - before >= clip.top &&
                        std::max<int64_t>(from.X, x) + after < clip.right &&
                        std::max<int64_t>(from.Y, y) + after < clip.bottom;
    if (!inside) {
        LineRows(TView(c), s, xMajor, penWidth, c.PenColor());
        return;
    }
    const ptrdiff_t stride = c.Stride();
    const ptrdiff_t xStep = sx;
    const ptrdiff_t yStep = sy * stride;
    uint32_t* p = c.Bits() + (from.Y - before) * stride + (from.X - before);
    if (penWidth == 1)
        StepInside<1>(p, stride, xMajor ? xStep : yStep, xMajor ? yStep : xStep, s.n, s.d, c.PenColor());
    else
        StepInside<2>(p, stride, xMajor ? xStep : yStep, xMajor ? yStep : xStep, s.n, s.d, c.PenColor());
}

}  // namespace

void TCanvas::LineTo(int32_t x, int32_t y) {
    const TPoint from = m_pos;
    m_pos = {x, y};
    if (m_width == 0) return;
    const int64_t dx = int64_t(x) - from.X;
    const int64_t dy = int64_t(y) - from.Y;
    if (dx == 0 && dy == 0) return;

    // A line to a neighbouring pixel is one step: the stamp of its start
    // pixel alone. Most segments of a finely subdivided curve are this
    // short, so they skip the set-up of the general case when the stamp
    // lies inside. For w <= 2, PenBefore(w) is 0 and PenAfter(w) is w - 1.
    const int32_t after = m_penWidth - 1;
    if (dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1 && after <= 1 && from.X >= m_clip.left &&
        from.Y >= m_clip.top && int64_t(from.X) + after < m_clip.right && int64_t(from.Y) + after < m_clip.bottom) {
        const TColor c = m_penColor;
        const int64_t stride = m_stride;
        uint32_t* p = m_bits + int64_t(from.Y) * stride + from.X;
        p[0] = c;
        if (after == 1) {
            p[1] = c;
            p[stride] = c;
            p[stride + 1] = c;
        }
        Damaged(from.X, from.Y, int64_t(from.X) + after, int64_t(from.Y) + after);
        return;
    }
    LineGeneral(*this, from, x, y);
}

void TCanvas::Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    int64_t l = left, t = top, r = right, b = bottom;
    if (m_width == 0 || !Normalise(l, t, r, b)) return;
    const TView v(*this);
    // Clipped box; the spans below are clipped once and reused for every row.
    const int64_t x0 = std::max<int64_t>(l, v.left);
    const int64_t x1 = std::min<int64_t>(r - 1, v.right - 1);
    const int64_t y0 = std::max<int64_t>(t, v.top);
    const int64_t y1 = std::min<int64_t>(b - 1, v.bottom - 1);
    if (x0 > x1 || y0 > y1) return;
    Damaged(x0, y0, x1, y1);

    // The pen runs w pixels thick inward from each edge; the brush fills
    // columns l+w .. r-1-w of rows t+w .. b-1-w, if any. A box that is all
    // pen, or whose pen and brush have one colour (the corner markers),
    // takes one span per row.
    const int64_t w = m_penWidth;
    if (r - l <= 2 * w || b - t <= 2 * w || m_penColor == m_brushColor) {
        for (int64_t y = y0; y <= y1; ++y) std::fill_n(v.At(x0, y), x1 - x0 + 1, m_penColor);
        return;
    }
    const TRange leftPen{x0, std::min(x1, l + w - 1)};
    const TRange brush{std::max(x0, l + w), std::min(x1, r - 1 - w)};
    const TRange rightPen{std::max(x0, r - w), x1};
    const TRange innerRows{std::max(y0, t + w), std::min(y1, b - 1 - w)};
    for (int64_t y = y0; y <= y1; ++y) {
        if (y < innerRows.first || y > innerRows.last) {
            std::fill_n(v.At(x0, y), x1 - x0 + 1, m_penColor);
            continue;
        }
        if (!leftPen.Empty()) std::fill_n(v.At(leftPen.first, y), leftPen.last - leftPen.first + 1, m_penColor);
        if (!brush.Empty()) std::fill_n(v.At(brush.first, y), brush.last - brush.first + 1, m_brushColor);
        if (!rightPen.Empty()) std::fill_n(v.At(rightPen.first, y), rightPen.last - rightPen.first + 1, m_penColor);
    }
}

namespace {

// Any ellipse that the vertex-circle case does not take; out of line so
// that that case needs no stack frame.
[[gnu::noinline]] void EllipseGeneral(TCanvas& c, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    int64_t l = left, t = top, r = right, b = bottom;
    if (c.Width() == 0 || !Normalise(l, t, r, b)) return;
    const TView v(c);

    const int64_t y0 = std::max<int64_t>(t, v.top);
    const int64_t y1 = std::min<int64_t>(b - 1, v.bottom - 1);
    if (y0 > y1 || l >= v.right || r <= v.left) return;
    c.Damaged(std::max<int64_t>(l, v.left), y0, std::min<int64_t>(r - 1, v.right - 1), y1);
    const TEllipse e{l, t, uint64_t(r - l), uint64_t(b - t)};
    // The pen covers the inside pixels that have an outside pixel within w
    // steps left, right, up or down (for w = 1: an outside 4-neighbour); the
    // rest of the inside takes the brush. Spans shrink away from the middle
    // row, so of the rows y-w .. y+w only the outer two can narrow row y's
    // brush span.
    const int64_t w = c.PenWidth();
    for (int64_t y = y0; y <= y1; ++y) {
        const TRange span = e.Row(y);
        if (span.Empty()) continue;
        const TRange fill = Intersect(Intersect({span.first + w, span.last - w}, e.Row(y - w)), e.Row(y + w));
        if (fill.Empty()) {
            v.Span(y, span.first, span.last, c.PenColor());
            continue;
        }
        v.Span(y, span.first, fill.first - 1, c.PenColor());
        v.Span(y, fill.first, fill.last, c.BrushColor());
        v.Span(y, fill.last + 1, span.last, c.PenColor());
    }
}

}  // namespace

void TCanvas::Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // The vertex circles of the result curve, tens of thousands per paint:
    // the 4 x 4 box with a pen of width 1, wholly inside, tested before
    // anything else. EllipseGeneral gives the same pixels (the tests
    // compare the two).
    //     .##.
    //     #oo#
    //     #oo#
    //     .##.
    if (int64_t(right) - left == 4 && int64_t(bottom) - top == 4 && m_penWidth == 1 && left >= m_clip.left &&
        top >= m_clip.top && right <= m_clip.right && bottom <= m_clip.bottom) {
        const TColor pen = m_penColor;
        const TColor brush = m_brushColor;
        const int64_t stride = m_stride;
        uint32_t* p = m_bits + int64_t(top) * stride + left;
        p[1] = pen;
        p[2] = pen;
        p += stride;
        p[0] = pen;
        p[1] = brush;
        p[2] = brush;
        p[3] = pen;
        p += stride;
        p[0] = pen;
        p[1] = brush;
        p[2] = brush;
        p[3] = pen;
        p += stride;
        p[1] = pen;
        p[2] = pen;
        Damaged(left, top, int64_t(left) + 3, int64_t(top) + 3);
        return;
    }
    EllipseGeneral(*this, left, top, right, bottom);
}

}  // namespace lumask
