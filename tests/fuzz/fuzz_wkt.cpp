// SPDX-License-Identifier: MIT
// lumask-smooth's WKT reading on any bytes, in any pieces.
//
// Checked: reading the text whole and in pieces gives the same records,
// good or bad, with the same messages; a message's column lies on its line
// and its words are one line of printable ASCII; a good record, written
// back as WKT, reads back as the same record.
//
// Input: 1 byte, the piece size less one; then the text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "records.h"

using namespace lumask;

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
}

class TKeep final : public TRecordSink {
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

bool Same(const TRecord& a, const TRecord& b) {
    return a.Kind == b.Kind && a.Line == b.Line && a.Corners == b.Corners && a.RingEnds == b.RingEnds &&
           a.PartEnds == b.PartEnds && a.Bad == b.Bad && a.ErrorLine == b.ErrorLine &&
           a.ErrorColumn == b.ErrorColumn && a.Error == b.Error;
}

std::vector<TRecord> Read(std::string_view text, size_t piece) {
    TKeep keep;
    TWktReader reader(0, keep);
    for (size_t at = 0; at < text.size(); at += piece) reader.Feed(text.substr(at, piece));
    reader.Finish();
    return std::move(keep.records);
}

// The record as one WKT line, each ring closed by its first point.
std::string Written(const TRecord& r) {
    const bool multi = r.Kind == TGeometry::MultiPolygon;
    std::string w = multi ? "MULTIPOLYGON(" : "POLYGON";
    size_t ring = 0;
    int32_t from = 0;
    const size_t parts = multi ? r.PartEnds.size() : 1;
    for (size_t q = 0; q < parts; ++q) {
        w += q > 0 ? ",(" : "(";
        const size_t rings = multi ? size_t(r.PartEnds[q]) : r.RingEnds.size();
        for (bool first = true; ring < rings; ++ring, first = false) {
            w += first ? "(" : ",(";
            for (int32_t i = from; i < r.RingEnds[ring]; ++i)
                w += std::to_string(r.Corners[size_t(i)].X) + " " + std::to_string(r.Corners[size_t(i)].Y) + ",";
            w += std::to_string(r.Corners[size_t(from)].X) + " " + std::to_string(r.Corners[size_t(from)].Y) + ")";
            from = r.RingEnds[ring];
        }
        w += ")";
    }
    return w + (multi ? ")\n" : "\n");
}

std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (size_t at = 0; at <= text.size();) {
        const size_t lf = text.find('\n', at);
        lines.push_back(text.substr(at, (lf == std::string_view::npos ? text.size() : lf) - at));
        if (lf == std::string_view::npos) break;
        at = lf + 1;
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t piece = size_t{data[0]} + 1;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

    const std::vector<TRecord> whole = Read(text, text.size() + 1);
    const std::vector<TRecord> pieces = Read(text, piece);
    if (whole.size() != pieces.size()) Fail("pieces read otherwise", "another number of records");
    for (size_t i = 0; i < whole.size(); ++i)
        if (!Same(whole[i], pieces[i])) Fail("pieces read otherwise", "record " + std::to_string(i + 1));

    const std::vector<std::string_view> lines = Lines(text);
    for (const TRecord& r : whole) {
        if (r.Bad) {
            if (r.ErrorLine < 1 || size_t(r.ErrorLine) > lines.size()) Fail("error on no line", r.Error);
            if (size_t(r.ErrorColumn) > lines[size_t(r.ErrorLine - 1)].size() + 1) Fail("column past the line", r.Error);
            for (const char c : r.Error)
                if (c < 0x20 || c > 0x7E) Fail("message not printable", r.Error);
            continue;
        }
        const std::vector<TRecord> again = Read(Written(r), 4096);
        if (again.size() != 1 || again[0].Bad || again[0].Kind != r.Kind || again[0].Corners != r.Corners ||
            again[0].RingEnds != r.RingEnds || again[0].PartEnds != r.PartEnds)
            Fail("written back otherwise", Written(r));
    }
    return 0;
}
