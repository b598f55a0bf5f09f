// SPDX-License-Identifier: MIT
// WKT in, the coverage smoothed, WKT out: the coverage in process, before
// the command takes it.  coverage_tool [-p N] [-j N] [--per-polygon] < in > out
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "coverage.h"
#include "coverage_arithmetic.h"
#include "records.h"

using namespace lumask;

namespace {
// Turns WKT on standard input into records, hands their rings to a coverage and prints one WKT
// line per record in input order. By default the coverage is prepared as a whole before its rings
// are smoothed one by one; with --per-polygon each ring is smoothed alone from the record's own
// corners, and the coverage only tells which rings belong to which polygon. A bad record or a
// coverage error ends the run with exit code 2 before anything reaches standard output.
struct TSink : TRecordSink {
    std::vector<TRecord> records;
    // The reference points into the vector, so the next Begin may invalidate it. Number is taken
    // after the append and so counts from 1.
    TRecord& Begin(int32_t input, int64_t line) override {
        records.emplace_back();
        records.back().Input = input;
        records.back().Line = line;
        records.back().Number = int64_t(records.size());
        return records.back();
    }
    TRecord& Current() override { return records.back(); }
    void End() override {}
};
}  // namespace

int main(int argc, char** argv) {
    int passes = 3, jobs = 4;
    bool perPolygon = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-p") passes = std::stoi(argv[++i]);
        else if (a == "-j") jobs = std::stoi(argv[++i]);
        else if (a == "--per-polygon") perPolygon = true;
    }
    const std::string text{std::istreambuf_iterator<char>(std::cin), {}};
    TSink sink;
    TWktReader reader(0, sink);
    reader.Feed(text);
    reader.Finish();
    TCoverage<TGridArithmetic> coverage;
    for (const TRecord& r : sink.records) {
        if (r.Bad) {
            std::fprintf(stderr, "line %lld: %s\n", (long long)r.ErrorLine, r.Error.c_str());
            return 2;
        }
        coverage.AddRecord();
        // Both run on across the record's polygons, since PartEnds and RingEnds are running
        // totals. With RingEnds {4, 8} and PartEnds {1, 2}, the first polygon gets corners 0 to 3
        // and the second corners 4 to 7.
        size_t ring = 0, from = 0;
        const size_t parts = r.Kind == TGeometry::MultiPolygon ? r.PartEnds.size() : 1;
        for (size_t q = 0; q < parts; ++q) {
            coverage.AddPolygon();
            const size_t end = r.Kind == TGeometry::MultiPolygon ? size_t(r.PartEnds[q]) : r.RingEnds.size();
            for (; ring < end; ++ring) {
                coverage.AddRing(std::span(r.Corners.data() + from, r.RingEnds[ring] - from));
                from = r.RingEnds[ring];
            }
        }
    }
    TGridArithmetic arith;
    if (!perPolygon) {
        try {
            // Needs every record added first, and must come before SmoothRing below.
            coverage.Prepare(passes, jobs);
        } catch (const TCoverageError& e) {
            std::fprintf(stderr, "records %u and %d: %s\n", e.First + 1, e.Second == NoRecord ? -1 : int(e.Second + 1),
                         e.what());
            return 2;
        }
        const auto& s = coverage.Stats();
        std::fprintf(stderr, "arcs %lld shared %lld reduced %lld rounds %d\n", (long long)s.Arcs,
                     (long long)s.SharedArcs, (long long)s.Reduced, s.Rounds);
    }
    std::string out;
    std::vector<TPoint> points;
    // One AddRecord was made per sink record, in order, so r indexes both.
    for (uint32_t r = 0; r < coverage.Records(); ++r) {
        const auto [q0, q1] = coverage.RecordPolygons(r);
        const bool multi = sink.records[r].Kind == TGeometry::MultiPolygon;
        out += multi ? "MULTIPOLYGON(" : "POLYGON";
        for (uint32_t q = q0; q < q1; ++q) {
            out += q > q0 ? ",(" : "(";
            const auto [g0, g1] = coverage.PolygonRings(q);
            for (uint32_t g = g0; g < g1; ++g) {
                if (perPolygon) {
                    // The ring's own corners, as the plain run smooths them.
                    const TRecord& rec = sink.records[r];
                    size_t index = g - g0, before = 0;
                    // RingEnds counts rings over the whole record, so those of earlier polygons
                    // are added. After a polygon of two rings, the next one's first ring has index
                    // 2 and starts at RingEnds[1].
                    for (uint32_t k = q0; k < q; ++k) before += coverage.PolygonRings(k).second - coverage.PolygonRings(k).first;
                    index += before;
                    const size_t from = index ? size_t(rec.RingEnds[index - 1]) : 0;
                    arith.Ring(std::span(rec.Corners.data() + from, rec.RingEnds[index] - from), passes, points);
                } else {
                    coverage.SmoothRing(g, arith, points);
                }
                out += g > g0 ? ",(" : "(";
                // One step past the end wraps to the first point, closing the ring: four points
                // are written as five.
                for (size_t k = 0; k <= points.size(); ++k) {
                    if (k) out += ',';
                    const TPoint p = points[k % points.size()];
                    out += std::to_string(p.X) + " " + std::to_string(p.Y);
                }
                out += ')';
            }
            out += ')';
        }
        out += multi ? ")\n" : "\n";
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
}
