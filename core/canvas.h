// SPDX-License-Identifier: MIT
// A raster canvas over a 32-bit pixel buffer owned by someone else, in the
// byte layout of QImage::Format_RGB32 (0xFFRRGGBB per pixel).
//
// Pixel rules:
//  - Every drawn pixel replaces the one beneath it; nothing is blended.
//  - LineTo draws from the current position to the point, the start pixel
//    drawn and the end pixel left out, then makes the point current. A line
//    to the current position draws nothing.
//  - Rectangle and Ellipse take a bounding box left, top, right, bottom with
//    right and bottom exclusive: with a pen of width 1 a rectangle covers
//    exactly columns left .. right-1 and rows top .. bottom-1. They outline
//    with the pen, fill with the brush, and neither use nor move the current
//    position.
//  - Anything outside the buffer is clipped, for any 32-bit coordinates.
//  - Lines follow Bresenham's algorithm: along the longer axis (x when both
//    are equal) one pixel per unit; the other coordinate is the start's plus
//    i*d/n rounded, an exact half rounded away from the start (d, n the
//    short and long extents, i the step).
//  - A pen of width w > 1 stamps a w x w square at each pixel of that line,
//    columns x - (w-1)/2 .. x + w/2 and the same rows (for w = 2: the
//    pixel and its right, lower and lower-right neighbours).
//  - A rectangle's pen runs w pixels thick inward from each edge of its box;
//    the rest is brush. A box of width or height 0 draws nothing; left and
//    right (top and bottom) are swapped if given in the wrong order.
//  - An ellipse covers the pixels (x, y) of its box W x H with
//    ((x - cx) / (W/2))^2 + ((y - cy) / (H/2))^2 <= 1, cx = left + (W-1)/2,
//    cy = top + (H-1)/2. Its pen covers the covered pixels that have an
//    uncovered one at most w steps left, right, up or down (for w = 1: an
//    uncovered 4-neighbour); the rest is brush. A 4 x 4 box gives
//        .##.
//        #oo#    # pen, o brush, . untouched
//        #oo#
//        .##.
//
// Pen, brush and current position persist across calls and across Attach.
//
// A clip box narrows where the canvas draws: every operation then writes
// exactly the pixels it would write without it that lie inside the box,
// and no others, so a part of a picture can be drawn again alone by
// drawing, clipped to that part, every shape that crosses it, in order.
//
// The canvas also keeps its damage: a box holding every pixel written since
// ResetDamage (it may hold more). A picture that is drawn again and again
// need only clear what it drew the last time, and only that part of it
// can differ from the picture before.
#pragma once

#include <cstdint>

#include "types.h"

namespace lumask {

using TColor = uint32_t;  // 0xFFRRGGBB

inline constexpr TColor Rgb(uint8_t r, uint8_t g, uint8_t b) {
    return 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
}

inline constexpr TColor clBlack = Rgb(0, 0, 0);
inline constexpr TColor clGray = Rgb(128, 128, 128);
inline constexpr TColor clSilver = Rgb(192, 192, 192);
inline constexpr TColor clBlue = Rgb(0, 0, 255);
inline constexpr TColor clRed = Rgb(255, 0, 0);
inline constexpr TColor clGreen = Rgb(0, 128, 0);
inline constexpr TColor clWhite = Rgb(255, 255, 255);

// Columns left .. right-1 and rows top .. bottom-1; empty when either range is.
struct TPixelBox {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    bool Empty() const { return left >= right || top >= bottom; }
    // The smallest box holding both.
    TPixelBox United(const TPixelBox& b) const;
    // The pixels in both (empty if none).
    TPixelBox Intersected(const TPixelBox& b) const;
    bool Intersects(const TPixelBox& b) const {
        return left < b.right && b.left < right && top < b.bottom && b.top < bottom && !Empty() && !b.Empty();
    }
    friend bool operator==(const TPixelBox&, const TPixelBox&) = default;
};

class TCanvas {
public:
    TCanvas() = default;
    TCanvas(uint32_t* bits, int width, int height, int stridePixels) {
        Attach(bits, width, height, stridePixels);
    }

    // Points the canvas at a new buffer; the drawing state stays.
    void Attach(uint32_t* bits, int width, int height, int stridePixels);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    uint32_t* Bits() const { return m_bits; }
    int Stride() const { return m_stride; }

    // Draws only inside `box` (within the buffer) until the clip is cleared;
    // Attach clears it.
    void SetClip(TPixelBox box);
    void ClearClip() { m_clip = {0, 0, m_width, m_height}; }
    TPixelBox Clip() const { return m_clip; }

    void SetPenColor(TColor c) { m_penColor = c; }
    void SetPenWidth(int w) { m_penWidth = w < 1 ? 1 : w; }
    void SetBrushColor(TColor c) { m_brushColor = c; }
    TColor PenColor() const { return m_penColor; }
    int PenWidth() const { return m_penWidth; }
    TColor BrushColor() const { return m_brushColor; }
    TPoint PenPos() const { return m_pos; }

    void MoveTo(int32_t x, int32_t y) { m_pos = {x, y}; }
    void LineTo(int32_t x, int32_t y);
    void Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void SetPixel(int32_t x, int32_t y, TColor c) {
        if (x >= m_clip.left && y >= m_clip.top && x < m_clip.right && y < m_clip.bottom) {
            m_bits[static_cast<int64_t>(y) * m_stride + x] = c;
            Damaged(x, y, x, y);
        }
    }
    // Reads a pixel; outside the buffer gives 0.
    TColor Pixel(int32_t x, int32_t y) const {
        if (x >= 0 && y >= 0 && x < m_width && y < m_height)
            return m_bits[static_cast<int64_t>(y) * m_stride + x];
        return 0;
    }
    // Fills the box, clipped, with c; uses and changes no drawing state.
    void FillBox(TPixelBox box, TColor c);

    TPixelBox Damage() const { return m_damage; }
    void ResetDamage() { m_damage = {}; }
    // Adds the pixels x0 .. x1, y0 .. y1 (inside the clip) to the damage.
    void Damaged(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
        if (m_damage.Empty()) {
            m_damage = {int32_t(x0), int32_t(y0), int32_t(x1 + 1), int32_t(y1 + 1)};
            return;
        }
        if (x0 < m_damage.left) m_damage.left = int32_t(x0);
        if (y0 < m_damage.top) m_damage.top = int32_t(y0);
        if (x1 >= m_damage.right) m_damage.right = int32_t(x1 + 1);
        if (y1 >= m_damage.bottom) m_damage.bottom = int32_t(y1 + 1);
    }

private:
    uint32_t* m_bits = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_stride = 0;
    TColor m_penColor = clBlack;
    int m_penWidth = 1;
    TColor m_brushColor = clWhite;
    TPoint m_pos;
    TPixelBox m_clip;  // inside the buffer
    TPixelBox m_damage;
};

}  // namespace lumask
