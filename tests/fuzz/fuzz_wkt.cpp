// SPDX-License-Identifier: MIT
// lumask-smooth's WKT reading on any bytes, in any pieces.
//
// Checked: reading the text whole and in pieces gives the same records,
// good or bad, with the same messages; a message's column lies on its line
// and its words are one line of printable ASCII; a good record, written
// back by the WKT writer, reads back as the same record.
//
// Input: 1 byte, the piece size less one; then the text.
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

bool SameGeometry(const TGeometry& a, const TGeometry& b) {
    return a.Kind == b.Kind && a.Points == b.Points && a.PathEnds == b.PathEnds && a.PartEnds == b.PartEnds;
}

bool Same(const TRecord& a, const TRecord& b) {
    return SameGeometry(a.Geometry, b.Geometry) && a.Line == b.Line && a.Fault == b.Fault &&
           a.FaultLine == b.FaultLine && a.FaultColumn == b.FaultColumn && a.Error == b.Error;
}

std::vector<TRecord> Read(std::string_view text, size_t piece) { return ReadRecords(*WktFormat(), text, piece); }

// The record as the writer writes it, each ring closed by its first point.
std::string Written(const TRecord& r) {
    TBytes out;
    WktFormat()->Write(r, r.Geometry, out);
    return std::string(out.View());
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
        if (r.Bad()) {
            if (r.FaultLine < 1 || size_t(r.FaultLine) > lines.size()) Fail("error on no line", r.Error);
            if (size_t(r.FaultColumn) > lines[size_t(r.FaultLine - 1)].size() + 1) Fail("column past the line", r.Error);
            for (const char c : r.Error)
                if (c < 0x20 || c > 0x7E) Fail("message not printable", r.Error);
            continue;
        }
        const std::vector<TRecord> again = Read(Written(r), 4096);
        if (again.size() != 1 || again[0].Bad() || !SameGeometry(again[0].Geometry, r.Geometry))
            Fail("written back otherwise", Written(r));
    }
    return 0;
}
