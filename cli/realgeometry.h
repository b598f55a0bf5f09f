// SPDX-License-Identifier: MIT
// Geometries with real coordinates, as GIS data holds them: every type of
// simple feature (points, lines, polygons, their multi forms, collections
// nested), in XY, XYZ, XYM or XYZM, coordinates as IEEE doubles; their
// smoothing (rings closed, lines with their ends kept, points as they are),
// and their WKT, read and written.
//
// Plain C++ on the core; no toolkit.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bytes.h"

namespace lumask {

enum class TShape : uint8_t { Point, LineString, Polygon, MultiPoint, MultiLineString, MultiPolygon, Collection };

// A node of the geometry's tree. Count is, for a Point or a LineString,
// its paths (0 when empty, else 1); for a Polygon its rings, each a path;
// for the multi forms and a collection its members, the nodes that follow.
struct TShapeNode {
    TShape Shape;
    int32_t Count;
};

enum class TPathKind : uint8_t { Points, Line, Ring };

// A run of points, ending before point End. A Ring's last point closes it:
// it repeats the first in x and y.
struct TPath {
    TPathKind Kind;
    int32_t End;
};

// A geometry: its tree in pre-order (a node before its members), its paths
// in the order the nodes meet them, and every point's Dims coordinates one
// after another (x, y, then z, then m).
struct TRealGeometry {
    bool HasZ = false, HasM = false;
    int Dims = 2;
    std::vector<TShapeNode> Nodes;
    std::vector<TPath> Paths;
    std::vector<double> Coords;

    int32_t PointCount() const { return static_cast<int32_t>(Coords.size() / size_t(Dims)); }
    int32_t PathBegin(size_t p) const { return p == 0 ? 0 : Paths[p - 1].End; }
    std::span<const double> Path(size_t p) const {
        return {Coords.data() + size_t(PathBegin(p)) * size_t(Dims),
                size_t(Paths[p].End - PathBegin(p)) * size_t(Dims)};
    }
    // The points added since the last path make a path.
    void EndPath(TPathKind kind) { Paths.push_back({kind, PointCount()}); }
    void SetDims(bool z, bool m) {
        HasZ = z;
        HasM = m;
        Dims = 2 + int{z} + int{m};
    }
    void Clear();
};

// The points `g` has once smoothed at `passes`, INT64_MAX where they
// would not fit 64 bits: known before any memory is taken for them.
int64_t PointsAfter(const TRealGeometry& g, int32_t passes);

// `in` smoothed into `out` (its tree, dimensions and points kinds the
// same): rings and lines for `passes` passes (CutRing, CutLine), points as
// they are. Returns "" or what is wrong: a line of fewer than two points,
// or a coordinate that the arithmetic takes beyond the double range. The
// caller bounds the points (PointsAfter).
std::string SmoothReal(const TRealGeometry& in, int32_t passes, TRealGeometry& out,
                       std::vector<double>& scratch);

// The extent of a geometry's coordinates: for each of its Dims the least
// and the greatest. False for a geometry without points.
bool Extent(const TRealGeometry& g, std::vector<double>& low, std::vector<double>& high);

// A fault of a text: where it is (a byte offset from the text's start) and
// what.
struct TTextFault {
    size_t At = 0;
    std::string What;
};

// Reads the whole of `text` as one WKT or EWKT geometry into `g`: the
// keywords in any case, the dimension tag ("Z", "M", "ZM", apart or joined
// as EWKT writes "POLYGONM") or, without one, the coordinates' count (three
// are XYZ, four XYZM); "EMPTY" anywhere a geometry may stand; MULTIPOINT's
// points with or without parentheses. Coordinates are ReadDouble's. A
// leading "SRID=N;" is not read here: SridPrefix finds it. Rings are
// closed where they are not (their first point put after their last).
// Returns false with the fault.
bool ReadRealWkt(std::string_view text, TRealGeometry& g, TTextFault& fault);

// The length of a leading EWKT "SRID=digits;" ("SRID" in any case), or 0.
size_t SridPrefix(std::string_view text);

// `g` as WKT, as databases write it: "POLYGON((x y,x y,...))", with a tag
// and a blank where it has more than two dimensions ("POLYGON Z ((x y
// z,...))"), "EMPTY" for empty members; every number in its shortest form.
void WriteRealWkt(const TRealGeometry& g, TBytes& out);

}  // namespace lumask
