// SPDX-License-Identifier: MIT
// The batch command's formats: for each, a reader of its records, the rule
// by which its input can be cut between records without reading them, and
// a writer that puts a record back together with its geometry smoothed.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "bytes.h"
#include "records.h"

namespace lumask {

enum class TFormat { Text, Wkt, GeoJson, GeoJsonSeq, Csv };

// Where an input can be cut so that every piece holds whole records: not
// at all (the whole input is one record), after every line, or after a
// blank line (IsBlankLine).
enum class TCut { None, EveryLine, BlankLine };

class TRecordFormat {
public:
    virtual ~TRecordFormat() = default;

    // A reader of input `input` (the run's inputs counted from 0), whose
    // text starts at line `firstLine` of it.
    virtual std::unique_ptr<TRecordReader> Reader(int32_t input, TRecordSink& sink, int64_t firstLine) const = 0;
    virtual TCut Cut() const = 0;
    // The most of one record kept unread while looking for its end; a
    // record longer than this is read as it comes, on the reader's thread.
    virtual size_t LongestPending() const = 0;
    // The most lines of one record kept unread so: a record of more lines
    // is read as it comes too.
    virtual int64_t LongestPendingLines() const { return INT64_MAX; }

    // Writes good record `r` whose geometry, smoothed, is `smoothed` (of
    // the same kind and parts).
    virtual void Write(const TRecord& r, const TGeometry& smoothed, TBytes& out) const = 0;
    // What the output holds between two records.
    virtual std::string_view Separator() const = 0;
    // What messages call a record.
    virtual std::string_view RecordWord() const { return "polygon"; }
};

// A corner line longer than this, counted from its first non-blank byte to
// its end without the CR of a CR LF, is refused before it is read whole, so
// that an input without line breaks (a device, a binary file named by
// mistake) cannot fill the memory. A corner needs 24 characters at most;
// the rest is room for blanks. Comment lines and leading blanks are dropped
// as they come and may be any length.
inline constexpr size_t MaxLineLength = 4096;

// The command's own format: one corner a line, two integers (ReadInt32)
// separated by blanks, or by a comma with optional blanks round it ("x y",
// "x, y", "x,y"); a line may begin and end with blanks, and lines whose
// first non-blank byte is "#" are skipped. Without `blocks` a whole input is
// one polygon, even one without corners, and blank lines are skipped; with
// it, one or more blank lines end a polygon, and an input without corner
// lines holds none. A polygon of fewer than two corners, a line that is not
// two integers, a coordinate outside the 32-bit range, a corner past
// PointCapacity and a line over MaxLineLength make the polygon bad. Written
// as the window writes its points file: one "x, y" line a point, CR LF,
// polygons separated by one empty line.
std::unique_ptr<TRecordFormat> TextFormat(bool blocks);

// A WKT line longer than this is refused: a ring may hold PointCapacity
// corners of up to 23 bytes, and a MULTIPOLYGON a few such.
inline constexpr size_t MaxWktLineLength = size_t{16} << 20;

// WKT: one geometry a line, POLYGON or MULTIPOLYGON with integer
// coordinates in the 32-bit range, the keywords in any case; blank lines
// are skipped, and so is a first line "WKT" (the header of a CSV export
// that holds the geometry alone), and a geometry may stand in double
// quotes, as a CSV field. Each ring has two or more corners once its
// closing point, where it repeats the first, is dropped. Written as the
// same geometry, each ring closed by its first point again, one a line
// ended by LF.
std::unique_ptr<TRecordFormat> WktFormat();

// WKT with real coordinates (--arithmetic double): one geometry a line,
// any type (ReadRealWkt), with an EWKT "SRID=N;" kept, in double quotes
// or not; an empty line is a NULL geometry, written back as an empty line;
// a first line "WKT" is skipped. Written as WriteRealWkt writes it, one a
// line ended by LF.
std::unique_ptr<TRecordFormat> RealWktFormat();

// GeoJSON: a FeatureCollection (held whole; its features are the records,
// its text round them written as it came), a Feature or a geometry; or,
// with `sequence`, GeoJSON text sequences, one Feature or geometry a line
// (RFC 8142's record separator before it or not), read as they come.
// Written with every byte but the coordinates and the stale bboxes as it
// came (WriteJsonFeature). `passes` serves a FeatureCollection's own bbox,
// which is over every feature.
std::unique_ptr<TRecordFormat> GeoJsonFormat(bool sequence, int32_t passes);

// CSV (RFC 4180) with a header: the geometry is the WKT or EWKT of the
// column named `column` (the first whose name is it, else the first whose
// name is it in another case); every other field, the header and the line
// ends are written as they came, the geometry in double quotes; an empty
// geometry field is a NULL geometry, written back empty.
std::unique_ptr<TRecordFormat> CsvFormat(const std::string& column);

// The format of a run. `real`: real coordinates (--arithmetic double) for
// WKT; GeoJSON and CSV always have them.
std::unique_ptr<TRecordFormat> MakeFormat(TFormat format, bool blocks, bool real, int32_t passes,
                                          const std::string& geometryColumn);

}  // namespace lumask
