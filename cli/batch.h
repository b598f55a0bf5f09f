// SPDX-License-Identifier: MIT
// The batch command's run: polygons read from its inputs as they come,
// smoothed on several threads, written in input order.
//
// Plain C++ on the core; no toolkit.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "types.h"

namespace lumask {

enum class TFormat { Text, Wkt };

struct TBatchOptions {
    int32_t passes = 3;
    TFormat format = TFormat::Text;
    // The command's own format: blank lines separate polygons.
    bool blocks = false;
    // A bad polygon is told and left out; the run goes on.
    bool skipBad = false;
    int jobs = 1;
    // The picture's polygons are gathered (TBatchRun::Picture).
    bool picture = false;
};

// Where a run's results go, in input order, from one thread at a time.
class TSvgPicture;

class TBatchOutput {
public:
    // The points' bytes; false when the write failed, having told why.
    virtual bool Write(std::string_view bytes) = 0;
    // A message for standard error, one line, without the program's name.
    virtual void Say(std::string_view message) = 0;

protected:
    ~TBatchOutput() = default;
};

// The most threads a run takes.
inline constexpr int32_t MaxJobs = 1024;
// The processors this process may run on.
int32_t ProcessorCount();

struct TBatchResult {
    // Every input read to its end and every result written; the named
    // files may take their new contents.
    bool complete = false;
    int code = 0;            // the exit code
    int64_t polygons = 0;    // written
    int64_t skipped = 0;     // bad, told and left out
};

// Reads the inputs in order (`paths`, "-" for standard input; `names` as
// messages give them), each a polygon or a stream of polygons, and writes
// each polygon's smoothing: in the command's own format a block of the
// window's "x, y" lines, blocks separated by one empty line (CR LF); in WKT
// a line of the same geometry with the smoothed rings, each closed by its
// first point again. The output is the same whatever options.jobs is.
//
// Without skipBad the first bad polygon (a bad line, fewer than two
// corners, a smoothing that fails) ends the run, told with its input, line
// and number, exit code 2; with skipBad each is told and left out, and the
// code is 1 if any was. An input that cannot be read ends the run in its
// place (2), as does a failed write (1).
TBatchResult RunBatch(const TBatchOptions& options, std::span<const std::string> paths,
                      std::span<const std::string> names, TBatchOutput& out, TSvgPicture* picture);

}  // namespace lumask
