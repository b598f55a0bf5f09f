// SPDX-License-Identifier: MIT
// lumask-smooth's formats of real coordinates (WKT with doubles, GeoJSON
// text sequences, a GeoJSON document, CSV) on any bytes, in any pieces.
//
// Checked: reading the text whole and in pieces gives the same records,
// good or bad, with the same messages, each one line of printable ASCII at
// a place on a line of the text; a good record smoothed and written back
// by its format reads back as one good record of the same structure.
//
// Input: 1 byte, the format (its low two bits) and the piece size less one
// (the rest); then the text.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "records_support.h"

using namespace lumask;

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
}

bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::bit_cast<uint64_t>(a[i]) != std::bit_cast<uint64_t>(b[i])) return false;
    return true;
}

bool SameShape(const TRealGeometry& a, const TRealGeometry& b) {
    if (a.Dims != b.Dims || a.Nodes.size() != b.Nodes.size() || a.Paths.size() != b.Paths.size()) return false;
    for (size_t i = 0; i < a.Nodes.size(); ++i)
        if (a.Nodes[i].Shape != b.Nodes[i].Shape || a.Nodes[i].Count != b.Nodes[i].Count) return false;
    for (size_t i = 0; i < a.Paths.size(); ++i)
        if (a.Paths[i].Kind != b.Paths[i].Kind) return false;
    return true;
}

bool Same(const TRecord& a, const TRecord& b) {
    return a.Geometry.Kind == b.Geometry.Kind && SameShape(a.Geometry.Real, b.Geometry.Real) &&
           SameBits(a.Geometry.Real.Coords, b.Geometry.Real.Coords) && a.Head == b.Head && a.Tail == b.Tail &&
           a.Verbatim == b.Verbatim && a.Line == b.Line && a.Fault == b.Fault && a.FaultLine == b.FaultLine &&
           a.FaultColumn == b.FaultColumn && a.Error == b.Error;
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
    const TFormat formats[] = {TFormat::Wkt, TFormat::GeoJsonSeq, TFormat::GeoJson, TFormat::Csv};
    const TFormat which = formats[data[0] & 3];
    const size_t piece = size_t{data[0]} / 4 + 1;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const auto format = MakeFormat(which, false, true, 2, "WKT");

    const std::vector<TRecord> whole = ReadRecords(*format, text, text.size() + 1);
    const std::vector<TRecord> pieces = ReadRecords(*format, text, piece);
    if (whole.size() != pieces.size()) Fail("pieces read otherwise", "another number of records");
    for (size_t i = 0; i < whole.size(); ++i)
        if (!Same(whole[i], pieces[i])) Fail("pieces read otherwise", "record " + std::to_string(i + 1));

    const std::vector<std::string_view> lines = Lines(text);
    TGeometry smoothed;
    std::vector<double> scratch;
    for (const TRecord& r : whole) {
        if (r.Bad()) {
            if (r.FaultLine < 1 || size_t(r.FaultLine) > lines.size()) Fail("error on no line", r.Error);
            if (size_t(r.FaultColumn) > lines[size_t(r.FaultLine - 1)].size() + 1) Fail("column past the line", r.Error);
            for (const char c : r.Error)
                if (c < 0x20 || c > 0x7E) Fail("message not printable", r.Error);
            continue;
        }
        if (r.Verbatim || r.Geometry.Kind != TGeometryKind::Real) continue;
        smoothed.Clear();
        smoothed.Kind = TGeometryKind::Real;
        if (!SmoothReal(r.Geometry.Real, 1, smoothed.Real, scratch).empty()) continue;
        // A feature of a collection is read back alone; a CSV row under a header.
        if (which == TFormat::GeoJson) continue;
        TBytes out;
        // A row goes back under its own header, which ended its line.
        if (which == TFormat::Csv) {
            if (whole.empty() || !whole[0].Verbatim || whole[0].Head.back() != '\n') continue;
            out.Append(whole[0].Head);
        }
        format->Write(r, smoothed, out);
        const std::vector<TRecord> again = ReadRecords(*format, out.View(), 4096);
        const TRecord* back = nullptr;
        for (const TRecord& a : again)
            if (!a.Verbatim) back = back ? nullptr : &a;
        if (!back || back->Bad() || !SameShape(back->Geometry.Real, smoothed.Real) ||
            !SameBits(back->Geometry.Real.Coords, smoothed.Real.Coords))
            Fail("written back otherwise", std::string(out.View()));
    }
    return 0;
}
