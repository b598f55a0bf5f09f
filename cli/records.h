// SPDX-License-Identifier: MIT
// The batch command's records: what a format's reader yields and its writer
// puts back together (a geometry, the text around it, where it stands in
// the input, and what is wrong with it if anything), the sink that readers
// hand them to, and the readers' interface.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "geojson.h"
#include "lines.h"
#include "realgeometry.h"
#include "types.h"

namespace lumask {

// Null: a record without a geometry (the writers write it back empty, so
// that rows stay aligned). Corners: a polygon of the command's own format.
// Real: any geometry with real coordinates, in TGeometry::Real.
enum class TGeometryKind : uint8_t { Null, Corners, Polygon, MultiPolygon, Real };

// A geometry as its paths of points, one after another: path p ends before
// point PathEnds[p]; a multi-part geometry's part q ends before path
// PartEnds[q]. Every path of these kinds is a ring, held without its
// closing point, in the window's grid coordinates. A kind of lines or
// another coordinate storage (doubles, Z and M) goes beside them here, and
// the smoother and the writers take it by its kind.
struct TGeometry {
    TGeometryKind Kind = TGeometryKind::Null;
    std::vector<TPoint> Points;
    std::vector<int32_t> PathEnds;
    std::vector<int32_t> PartEnds;
    TRealGeometry Real;

    size_t Paths() const { return PathEnds.size(); }
    int32_t PathBegin(size_t p) const { return p == 0 ? 0 : PathEnds[p - 1]; }
    std::span<const TPoint> Path(size_t p) const {
        return {Points.data() + PathBegin(p), size_t(PathEnds[p] - PathBegin(p))};
    }
    // The points added since the last path end make a path; the paths
    // since the last part end a part.
    void EndPath() { PathEnds.push_back(static_cast<int32_t>(Points.size())); }
    void EndPart() { PartEnds.push_back(static_cast<int32_t>(PathEnds.size())); }
    // Null and empty again, keeping the storage.
    void Clear();
};

// What makes a record bad: its text (a line that cannot be read, another
// geometry type, more than MaxRecordPoints once smoothed), too few corners
// to smooth, or the smoothing's arithmetic
// (the core's "Integer overflow" and "Range check error"). A run of one
// polygon tells and ends on the last two as the command always has.
enum class TFault : uint8_t { None, Text, Corners, Arithmetic };

// One record of the input: its geometry, and the text before and after it
// that its writer puts back untouched (an EWKT SRID, a CSV row's other
// fields; none in the own format and WKT). A bad record has its fault, with
// where it is and the message without the place.
struct TRecord {
    TGeometry Geometry;
    std::string Head, Tail;
    // Places in Head that the writer rewrites from the smoothed geometry
    // (a GeoJSON feature's coordinates and bboxes).
    std::vector<TJsonSlot> Slots;
    // Text of the output's own, written as it stands and not counted: a
    // GeoJSON FeatureCollection's text before its first feature and after
    // its last.
    bool Verbatim = false;
    int32_t Input = 0;   // which input, from 0
    int64_t Number = 0;  // the record's number in the run, from 1
    int64_t Line = 0;    // where it starts; 0: an input without a line of it
    TFault Fault = TFault::None;
    int64_t FaultLine = 0;
    int64_t FaultColumn = 0;  // 0: the message names no column
    std::string Error;

    bool Bad() const { return Fault != TFault::None; }
    // Empty again, keeping the storage.
    void Clear();
    // Marks it bad, unless it is already: the first fault is the one told.
    void Fail(TFault fault, int64_t line, int64_t column, std::string what);
};

// Where readers put what they read. Begin opens the record to fill, whose
// number and place the sink sets; End hands it over. The open record is
// Current(), which may move between calls: a reader keeps no reference to
// it across them.
class TRecordSink {
public:
    virtual TRecord& Begin(int32_t input, int64_t line) = 0;
    virtual TRecord& Current() = 0;
    virtual void End() = 0;

protected:
    ~TRecordSink() = default;
};

// A format's reader of one input: the text fed in pieces of any size, each
// record handed to the sink as it ends, whatever the pieces. A bad record
// is handed over too, with its fault; reading goes on at the next record.
class TRecordReader {
public:
    virtual ~TRecordReader() = default;
    virtual void Feed(std::string_view text) = 0;
    // The input has ended.
    virtual void Finish() = 0;
};

// The reader of a format of lines: TLineSplitter's lines, each to ReadLine.
class TLineRecordReader : public TRecordReader {
public:
    void Feed(std::string_view text) final {
        m_lines.Feed(text, [this](const TLine& line) { ReadLine(line); });
    }
    void Finish() final {
        m_lines.Finish([this](const TLine& line) { ReadLine(line); });
        EndInput();
    }

protected:
    TLineRecordReader(size_t maxLength, bool comments, int64_t firstLine) : m_lines(maxLength, comments, firstLine) {}
    virtual void ReadLine(const TLine& line) = 0;
    // After the last line.
    virtual void EndInput() {}

private:
    TLineSplitter m_lines;
};

}  // namespace lumask
