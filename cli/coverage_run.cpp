// SPDX-License-Identifier: MIT
#include "coverage_run.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <thread>

#include "bytes.h"
#include "command.h"
#include "polygon.h"
#include "svg.h"

namespace lumask {

namespace {

// Records a worker writes at a time, and batches in flight a worker: the
// output of a few thousand records is held at once.
constexpr uint32_t ChunkRecords = 256;
constexpr uint32_t ChunksAWorker = 4;
// The coverage's tests stay exact, and no pass of the window's cut
// overflows (its sums of two coordinates), within this.
constexpr int64_t CoordinateLimit = int64_t{1} << 30;

}  // namespace

TCoverageRun::TCoverageRun(const TPipelineOptions& options, const TRecordFormat& format,
                           std::span<const std::string> names)
    : m_o(options), m_format(format), m_names(names) {}

void TCoverageRun::Admit(TRecord& r) {
    for (const TPoint& p : r.Geometry.Points)
        if (std::abs(int64_t{p.X}) >= CoordinateLimit || std::abs(int64_t{p.Y}) >= CoordinateLimit) {
            r.Fail(TFault::Arithmetic, r.Line, 0,
                   "a coordinate beyond +-" + std::to_string(CoordinateLimit) +
                       ", where shared boundaries are not smoothed: " + std::to_string(p.X) + ", " +
                       std::to_string(p.Y));
            return;
        }
}

void TCoverageRun::Add(const TRecord& r) {
    const TGeometry& g = r.Geometry;
    m_records.push_back({g.Kind, r.Input, r.Line, r.Number, m_text.size(), uint32_t(r.Head.size()),
                         uint32_t(r.Tail.size())});
    m_text += r.Head;
    m_text += r.Tail;
    m_coverage.AddRecord();
    if (g.Kind == TGeometryKind::Null) return;
    const size_t parts = g.Kind == TGeometryKind::MultiPolygon ? g.PartEnds.size() : 1;
    for (size_t q = 0, ring = 0; q < parts; ++q) {
        m_coverage.AddPolygon();
        const size_t end = g.Kind == TGeometryKind::MultiPolygon ? size_t(g.PartEnds[q]) : g.Paths();
        for (; ring < end; ++ring) m_coverage.AddRing(g.Path(ring));
    }
}

std::string TCoverageRun::Where(uint32_t record) const {
    const TKept& k = m_records[record];
    std::string w = m_names[size_t(k.input)];
    if (k.line > 0) w += ":" + std::to_string(k.line);
    return w;
}

// The record as the writer takes it, its rings smoothed.
void TCoverageRun::Rebuild(uint32_t record, TGridArithmetic& arith, TRecord& r, TGeometry& g,
                           std::vector<TPoint>& ring) const {
    const TKept& k = m_records[record];
    r.Head.assign(m_text, k.text, k.head);
    r.Tail.assign(m_text, k.text + k.head, k.tail);
    r.Input = k.input;
    r.Line = k.line;
    r.Number = k.number;
    g.Clear();
    g.Kind = k.kind;
    const auto [q0, q1] = m_coverage.RecordPolygons(record);
    for (uint32_t q = q0; q < q1; ++q) {
        const auto [first, end] = m_coverage.PolygonRings(q);
        for (uint32_t i = first; i < end; ++i) {
            m_coverage.SmoothRing(i, arith, ring);
            g.Points.insert(g.Points.end(), ring.begin(), ring.end());
            g.EndPath();
        }
        if (k.kind == TGeometryKind::MultiPolygon) g.EndPart();
    }
    r.Geometry.Clear();
    r.Geometry.Kind = k.kind;
}

void TCoverageRun::Finish(TPipelineOutput& out, TSvgPicture* picture, TPipelineResult& result) {
    try {
        m_coverage.Prepare(m_o.passes, m_o.jobs);
    } catch (const TCoverageError& e) {
        const std::string what = e.what();
        if (e.Second == NoRecord)
            out.Say(Where(e.First) + ": polygon " + std::to_string(m_records[e.First].number) + ": " + what);
        else
            out.Say(Where(e.First) + ": polygon " + std::to_string(m_records[e.First].number) + " and polygon " +
                    std::to_string(m_records[e.Second].number) + " (" + Where(e.Second) + ") " + what);
        result.code = ExitBadUsage;
        return;
    }

    // Chunks of records smoothed on every worker, written in order.
    struct TChunk {
        TBytes text;
        TSvgPicture picture;
        std::vector<std::string> messages;
    };
    const uint32_t records = uint32_t(m_records.size());
    const uint32_t workers = uint32_t(std::max(m_o.jobs, 1));
    std::vector<TChunk> chunks(size_t(workers) * ChunksAWorker);
    bool failed = false;
    for (uint32_t begin = 0; begin < records && !failed; begin += uint32_t(chunks.size()) * ChunkRecords) {
        std::atomic<uint32_t> next{0};
        std::exception_ptr error;
        std::atomic<bool> erred{false};
        const auto work = [&] {
            TGridArithmetic arith;
            TRecord r;
            TGeometry g;
            std::vector<TPoint> ring, corners;
            for (uint32_t c; (c = next.fetch_add(1)) < chunks.size();) {
                TChunk& chunk = chunks[c];
                chunk.text.Truncate(0);
                chunk.picture.Clear();
                chunk.messages.clear();
                const uint32_t from = begin + c * ChunkRecords;
                const uint32_t to = std::min(records, from + ChunkRecords);
                try {
                    for (uint32_t i = from; i < to; ++i) {
                        Rebuild(i, arith, r, g, ring);
                        if (i > 0) chunk.text.Append(m_format.Separator());
                        m_format.Write(r, g, chunk.text);
                        const auto [q0, q1] = m_coverage.RecordPolygons(i);
                        const uint32_t first = q0 < q1 ? m_coverage.PolygonRings(q0).first : 0;
                        const uint32_t end = q0 < q1 ? m_coverage.PolygonRings(q1 - 1).second : 0;
                        int32_t fewest = m_o.passes;
                        for (uint32_t ring = first; ring < end; ++ring)
                            fewest = std::min(fewest, m_coverage.RingPassesAllowed(ring));
                        if (m_o.passes >= 1 && fewest < m_o.passes) {
                            std::string what = "ran " + std::to_string(fewest) + " of " + std::to_string(m_o.passes) +
                                               " passes: more would exceed " + std::to_string(PointCapacity) + " points";
                            chunk.messages.push_back(m_o.single ? what
                                                                : Where(i) + ": polygon " +
                                                                      std::to_string(m_records[i].number) + ": " + what);
                        }
                        if (!m_o.picture) continue;
                        for (uint32_t ring = first; ring < end; ++ring) {
                            m_coverage.Corners(ring, corners);
                            chunk.picture.AddRing(corners, false);
                            chunk.picture.AddRing(g.Path(ring - first), true);
                        }
                    }
                } catch (...) {
                    if (!erred.exchange(true)) error = std::current_exception();
                    return;
                }
            }
        };
        std::vector<std::thread> pool;
        for (uint32_t t = 1; t < workers; ++t) pool.emplace_back(work);
        work();
        for (std::thread& t : pool) t.join();
        if (error) std::rethrow_exception(error);
        for (TChunk& chunk : chunks) {
            if (chunk.text.Size() > 0 && !out.Write(chunk.text.View())) {
                result.code = ExitFailed;
                failed = true;
                break;
            }
            for (const std::string& m : chunk.messages) out.Say(m);
            if (picture) picture->Add(chunk.picture);
        }
    }
    if (failed) return;
    result.polygons = records;
    const TCoverageStats& s = m_coverage.Stats();
    if (s.Reduced > 0) {
        std::string named;
        for (size_t i = 0; i < s.ReducedRecords.size() && i < 10; ++i)
            named += (i ? ", " : "") + std::to_string(m_records[s.ReducedRecords[i]].number);
        if (s.ReducedRecords.size() > 10) named += " and " + std::to_string(s.ReducedRecords.size() - 10) + " others";
        out.Say(std::to_string(s.Reduced) + (s.Reduced == 1 ? " boundary" : " boundaries") +
                " smoothed with fewer passes, where the curves would have crossed: polygon" +
                (s.ReducedRecords.size() == 1 ? " " : "s ") + named);
    }
}

}  // namespace lumask
