// SPDX-License-Identifier: MIT
// The command's picture: every polygon of a run as SVG.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "types.h"

namespace lumask {

// Margin round the bounding box in the SVG picture, in pixels.
inline constexpr int32_t SvgMargin = 10;

// The picture of a run's rings in the window's pixel coordinates (y
// downwards), in input order: each ring's corners as a closed polygon in
// blue (pen width 1) under its curve in red (width 2), on white, the view
// box that of all of them with SvgMargin round it, its width and height in
// pixels the same as the view box's, so one unit is one pixel. Its lines
// are ended by CR LF, as the points file's.
class TSvgPicture {
public:
    // The polygon element of a closed ring, its points eight to a line.
    void AddRing(std::span<const TPoint> points, bool curve);
    // A ring or a line of real coordinates (`dims` a point, x and y drawn)
    // as they lie, y upwards: a picture of these is scaled to their extent
    // (MapSize pixels its longer side), strokes in pixels whatever the scale.
    void AddRealPath(std::span<const double> coords, int dims, bool closed, bool curve);
    // Another picture's rings after this one's.
    void Add(const TSvgPicture& other);
    void Clear();
    // The whole SVG.
    std::string Text() const;

    // The longer side of a picture of real coordinates, in pixels.
    static constexpr int MapSize = 1000;

private:
    std::string m_body;
    bool m_real = false;
    double m_lowX = 0, m_lowY = 0, m_highX = 0, m_highY = 0;
    int64_t m_minX = INT64_MAX, m_minY = INT64_MAX, m_maxX = INT64_MIN, m_maxY = INT64_MIN;
};

}  // namespace lumask
