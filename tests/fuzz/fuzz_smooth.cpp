// SPDX-License-Identifier: MIT
// lumask-smooth's corner reading on any bytes, in any pieces.
//
// Checked: reading the text whole and in pieces gives the same corners or
// the same message; a message is one line of printable ASCII that names the
// input and a line number; corners that were read, listed as the window
// lists its points, read back as the same corners.
//
// Input: 1 byte, the piece size less one; then the text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "records_support.h"
#include "resultlist.h"

using namespace lumask;

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
}

// The corners read, or the message of the first bad line (empty corners
// then), as a run of one polygon tells it.
struct TOutcome {
    std::vector<TPoint> corners;
    std::string message;
};

TOutcome Read(std::string_view text, size_t piece) {
    const std::vector<TRecord> records = ReadRecords(*TextFormat(false), text, piece);
    if (records.size() != 1) Fail("not one polygon", std::to_string(records.size()));
    const TRecord& r = records[0];
    if (r.Fault == TFault::Text) return {{}, "in:" + std::to_string(r.FaultLine) + ": " + r.Error};
    return {r.Geometry.Points, ""};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t piece = size_t{data[0]} + 1;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

    const TOutcome whole = Read(text, text.size() + 1);
    const TOutcome pieces = Read(text, piece);
    if (whole.message != pieces.message || whole.corners != pieces.corners)
        Fail("pieces read otherwise", "\"" + whole.message + "\" against \"" + pieces.message + "\"");

    if (!whole.message.empty()) {
        const std::string& m = whole.message;
        size_t digits = 3;
        while (digits < m.size() && m[digits] >= '0' && m[digits] <= '9') ++digits;
        if (m.rfind("in:", 0) != 0 || digits == 3 || m.compare(digits, 2, ": ") != 0)
            Fail("message names no input and line", m);
        for (const char c : m)
            if (c < 0x20 || c > 0x7E) Fail("message is not one line of printable ASCII", m);
        return 0;
    }

    TResultList list;
    for (const TPoint& p : whole.corners) list.AppendPoint(p.X, p.Y);
    if (Read(list.Text(), list.Text().size() + 1).corners != whole.corners)
        Fail("listed corners read back otherwise", std::string(list.Text()));
    return 0;
}
