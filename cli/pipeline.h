// SPDX-License-Identifier: MIT
// lumask-smooth's one pipeline: records read from its inputs as they come,
// smoothed on one thread or several, and written in input order. A single
// polygon is a run of one record through the same reader, smoother and
// writer as a stream of millions.
//
//   input bytes -> the format's reader -> TRecord -> TGridSmoother ->
//   the smoothed TGeometry -> the format's writer -> the output's bytes
//
// Adding a format: a TRecordFormat (formats.h) in a file of its own, like
// format_wkt.cpp: its reader fills each record's TGeometry (records.h), and
// the text round the geometry that is to be passed through into Head and
// Tail, and marks a record it cannot read with its fault; its Cut tells
// where the input may be cut unread, so that the workers read the pieces;
// its writer puts a smoothed record back together. A new TFormat value and
// MakeFormat's case make it an option. A geometry kind of its own (lines,
// collections) or another coordinate storage goes into TGeometry and the
// smoother, which takes it by its kind; an output with a head and a tail
// round the records (a GeoJSON FeatureCollection) writes them where the
// separator between records is written (TPipeline::Deliver).
//
// Plain C++ on the core; no toolkit.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "bytes.h"
#include "formats.h"
#include "smooth.h"

namespace lumask {

class TSvgPicture;

struct TPipelineOptions {
    int32_t passes = DefaultPasses;
    TFormat format = TFormat::Text;
    // Real coordinates, smoothed in doubles as the databases smooth them
    // (--arithmetic double): WKT's choice; GeoJSON and CSV always.
    bool real = false;
    // CSV: the header name of the geometry's column.
    std::string geometryColumn = "WKT";
    // The command's own format: blank lines separate polygons.
    bool blocks = false;
    // A bad polygon is told and left out; the run goes on.
    bool skipBad = false;
    int jobs = 1;
    // The picture's polygons are gathered.
    bool picture = false;
    // The records are smoothed together as a coverage (coverage_run.h):
    // gathered as they are read, written once all are.
    bool sharedEdges = false;
    // The run is one polygon, as the command has always read one (one
    // input of the own format, without --blocks or --skip-bad): its
    // messages name no polygon, and one that cannot be smoothed (fewer
    // than two corners, the core's errors) ends it with exit code 1, told
    // as "<input>: fewer than two corners (1); nothing written" and
    // "Integer overflow"; a pass count cut short is told without a place.
    bool single = false;
};

// Where a run's results go, in input order, from one thread at a time.
class TPipelineOutput {
public:
    // The output's bytes; false when the write failed, having told why.
    virtual bool Write(std::string_view bytes) = 0;
    // The same for `bytes` from `from` on, which the output may take whole,
    // leaving `bytes` with storage of its own.
    virtual bool Take(TBytes& bytes, size_t from) { return Write(bytes.View(from)); }
    // A message for standard error, one line, without the program's name.
    virtual void Say(std::string_view message) = 0;

protected:
    ~TPipelineOutput() = default;
};

// The most threads a run takes.
inline constexpr int32_t MaxJobs = 1024;
// The processors this process may run on.
int32_t ProcessorCount();

struct TPipelineResult {
    // Every input read to its end and every result written; the named
    // files may take their new contents.
    bool complete = false;
    int code = 0;            // the exit code
    int64_t polygons = 0;    // written
    int64_t skipped = 0;     // bad, told and left out
};

// Reads the inputs in order (`paths`, "-" for standard input; `names` as
// messages give them), each one polygon or a stream of them, and writes
// each polygon's smoothing in the format's form, in input order, the same
// whatever options.jobs is; `picture` gathers them where options.picture.
//
// Without skipBad the first bad polygon ends the run at once (the rest of
// its input is not read), told with its input, line and number, exit code
// 2; with skipBad each is told and left out, and the code is 1 if any was.
// An input that cannot be read ends the run in its place (2), as does a
// failed write (1).
TPipelineResult RunPipeline(const TPipelineOptions& options, std::span<const std::string> paths,
                            std::span<const std::string> names, TPipelineOutput& out, TSvgPicture* picture);

}  // namespace lumask
