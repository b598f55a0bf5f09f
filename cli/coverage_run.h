// SPDX-License-Identifier: MIT
// lumask-smooth --shared-edges: the run's records gathered as the pipeline
// reads them, in input order, then smoothed together as a coverage
// (coverage.h) and written in input order by the format's writer. The run
// holds every record: its geometry in the coverage's own compact form, the
// text round it in one buffer.
//
// Plain C++ on the core; no toolkit.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "coverage.h"
#include "coverage_arithmetic.h"
#include "formats.h"
#include "pipeline.h"
#include "records.h"

namespace lumask {

class TSvgPicture;

class TCoverageRun {
public:
    TCoverageRun(const TPipelineOptions& options, const TRecordFormat& format, std::span<const std::string> names);

    // A record that cannot join the coverage, before it is gathered: one
    // whose coordinates the coverage's tests do not take (it becomes bad,
    // as a record that cannot be smoothed).
    static void Admit(TRecord& r);
    // A good record, numbered in the run: its geometry joins the coverage.
    void Add(const TRecord& r);

    // Checks the coverage, smooths it and writes every record gathered, in
    // input order, through `out`, the picture into `picture` where asked.
    // A coverage fault is told naming the records and ends the run with
    // exit code 2, nothing written.
    void Finish(TPipelineOutput& out, TSvgPicture* picture, TPipelineResult& result);

private:
    struct TKept {
        TGeometryKind kind;
        int32_t input;
        int64_t line, number;
        uint64_t text;  // where its head starts in m_text, its tail after
        uint32_t head, tail;
    };
    std::string Where(uint32_t record) const;
    void Rebuild(uint32_t record, TGridArithmetic& arith, TRecord& r, TGeometry& g, std::vector<TPoint>& ring) const;

    const TPipelineOptions& m_o;
    const TRecordFormat& m_format;
    std::span<const std::string> m_names;
    TCoverage<TGridArithmetic> m_coverage;
    std::vector<TKept> m_records;
    std::string m_text;
};

}  // namespace lumask
