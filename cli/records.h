// SPDX-License-Identifier: MIT
// The batch command's input: polygons read from text as it comes, in the
// command's own format (one polygon an input, or blocks of corner lines
// separated by blank lines) or in WKT (one POLYGON or MULTIPOLYGON a line).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lines.h"
#include "types.h"

namespace lumask {

enum class TGeometry { Corners, Polygon, MultiPolygon };

// One polygon of the input, or one geometry: its rings' corners one after
// another, ring r ending before RingEnds[r]; a MultiPolygon's polygon q
// ending before ring PartEnds[q]. A WKT ring comes without its closing
// point. A bad record has its message (without where it is) in Error.
struct TRecord {
    TGeometry Kind = TGeometry::Corners;
    int32_t Input = 0;   // which input, from 0
    int64_t Number = 0;  // the polygon's number in the run, from 1
    int64_t Line = 0;    // where it starts
    std::vector<TPoint> Corners;
    std::vector<int32_t> RingEnds;
    std::vector<int32_t> PartEnds;
    bool Bad = false;
    int64_t ErrorLine = 0;
    int64_t ErrorColumn = 0;  // 0: the message names no column
    std::string Error;

    // Empty again, keeping the storage.
    void Clear();
    // Marks it bad, unless it is already: the first fault is the one told.
    void Fail(int64_t line, int64_t column, std::string what);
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

// The command's own format (TCornerReader's lines). Without blocks the
// whole input is one polygon, even an empty one; with blocks, one or more
// blank lines end a polygon, and an input without corner lines holds none.
// A bad line makes its polygon bad; reading goes on at the next polygon.
class TBlockReader {
public:
    // `firstLine`: the number of the text's first line in its input.
    TBlockReader(int32_t input, bool blocks, TRecordSink& sink, int64_t firstLine = 1);

    void Feed(std::string_view text);
    void Finish();

private:
    void ReadLine(std::string_view line, int64_t number, bool tooLong);
    void EndPolygon();

    int32_t m_input;
    bool m_blocks;
    TRecordSink& m_sink;
    TLineSplitter m_lines;
    bool m_open = false;  // a polygon is being read
};

// A WKT line longer than this is refused: a ring may hold PointCapacity
// corners of up to 23 bytes, and a MULTIPOLYGON a few such.
inline constexpr size_t MaxWktLineLength = size_t{16} << 20;

// WKT: one geometry a line, POLYGON or MULTIPOLYGON with integer
// coordinates in the 32-bit range, the keywords in any case; blank lines
// are skipped, and so is a first line "WKT" (the header of a CSV export
// that holds the geometry alone), and a geometry may stand in double
// quotes, as a CSV field. Each ring has two or more corners once its
// closing point, where it repeats the first, is dropped.
class TWktReader {
public:
    TWktReader(int32_t input, TRecordSink& sink, int64_t firstLine = 1);

    void Feed(std::string_view text);
    void Finish();

private:
    void ReadLine(std::string_view line, int64_t number, size_t indent, bool tooLong);

    int32_t m_input;
    TRecordSink& m_sink;
    TLineSplitter m_lines;
};

}  // namespace lumask
