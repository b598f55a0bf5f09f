// SPDX-License-Identifier: MIT
// lumask-smooth's units in process, for the tests: records read from a
// text through a format's reader, and corners smoothed and written as the
// command writes one polygon.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bytes.h"
#include "formats.h"
#include "records.h"
#include "smooth.h"

namespace lumask {

// Keeps every record a reader hands over.
class TKeptRecords final : public TRecordSink {
public:
    TRecord& Begin(int32_t input, int64_t line) override {
        records.emplace_back();
        records.back().Input = input;
        records.back().Line = line;
        return records.back();
    }
    TRecord& Current() override { return records.back(); }
    void End() override {}

    std::vector<TRecord> records;
};

// The records of `text` in `format`, fed to its reader in pieces of
// `piece` bytes.
inline std::vector<TRecord> ReadRecords(const TRecordFormat& format, std::string_view text,
                                        size_t piece = std::string_view::npos) {
    TKeptRecords kept;
    const auto reader = format.Reader(0, kept, 1);
    for (size_t at = 0; at < text.size(); at += piece) reader->Feed(text.substr(at, piece));
    reader->Finish();
    return std::move(kept.records);
}

// The corners of a text of the own format, read as one polygon.
inline std::vector<TPoint> CornersOf(std::string_view text) {
    return ReadRecords(*TextFormat(false), text)[0].Geometry.Points;
}

// A polygon of the own format with these corners.
inline TGeometry Polygon(const std::vector<TPoint>& corners) {
    TGeometry g;
    g.Kind = TGeometryKind::Corners;
    g.Points = corners;
    g.EndPath();
    return g;
}

// The bytes lumask-smooth writes for one polygon of these corners at
// `passes`; `run` takes the passes run, `curve` the curve's points.
inline std::string SmoothedText(const std::vector<TPoint>& corners, int32_t passes, int32_t* run = nullptr,
                                std::vector<TPoint>* curve = nullptr) {
    TGridSmoother smoother(passes);
    TGeometry smoothed;
    const int32_t ran = smoother.Smooth(Polygon(corners), smoothed);
    if (run) *run = ran;
    if (curve) *curve = smoothed.Points;
    TBytes out;
    TextFormat(false)->Write(TRecord{}, smoothed, out);
    return std::string(out.View());
}

}  // namespace lumask
