// SPDX-License-Identifier: MIT
// lumask-smooth --shared-edges: the run's records gathered as the pipeline
// reads them, in input order, then smoothed together as a coverage
// (coverage.h), in the run's arithmetic, and written in input order by the
// format's writer. The run holds every record: its geometry in the
// coverage's own compact form, the text round it in one buffer.
//
// Plain C++ on the core; no toolkit.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "formats.h"
#include "pipeline.h"
#include "records.h"

namespace lumask {

class TSvgPicture;

class TCoverageRun {
public:
    static std::unique_ptr<TCoverageRun> Make(const TPipelineOptions& options, const TRecordFormat& format,
                                              std::span<const std::string> names);
    virtual ~TCoverageRun() = default;

    // A record that cannot join a coverage becomes bad before it is
    // gathered, as one that cannot be smoothed: a geometry other than
    // polygons, one with z or m, or a coordinate that the coverage's tests
    // or the window's arithmetic do not take.
    static void Admit(TRecord& r);
    // A good record (numbered in the run) or a piece of the output's own
    // text, in input order.
    virtual void Add(TRecord& r) = 0;

    // Checks the coverage, smooths it and writes everything gathered, in
    // input order, through `out`, the picture into `picture` where asked.
    // A coverage fault is told naming the records and ends the run with
    // exit code 2, nothing written.
    virtual void Finish(TPipelineOutput& out, TSvgPicture* picture, TPipelineResult& result) = 0;
};

}  // namespace lumask
