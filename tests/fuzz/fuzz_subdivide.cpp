// SPDX-License-Identifier: MIT
// The subdivision and the refresh on any corner list (any 32-bit
// coordinates, any count up to the capacity) and any pass count.
//
// Checked: nothing is written outside the buffers (AddressSanitizer for the
// heap, guard columns for the canvas rows' padding, a copy for the corners);
// the result count is CornerCount * 2^p with p the largest number <= passes
// that fits PointCapacity (the corners themselves for passes < 1); the only
// failures are "Range check error" and "Integer overflow", the two checked
// errors that extreme coordinates can raise; a completed refresh lists and
// saves exactly the rounded result. A subdivision alone runs on the
// vectorised path and again on the plain one from the same buffers: both
// must raise the same error after the same output, or give the same doubles.
// LUMASK_PLAIN_SUBDIVISION in the environment switches the vectorised path
// off for the whole run.
//
// Input: passes (4 bytes), flags (1 byte: refresh, circles), corner count
// (3 bytes), then (x, y) pairs of 4 bytes each, repeated cyclically to fill
// the corners. With FUZZ_CAPACITY set in the environment the count is taken
// modulo capacity + 1 and the passes as they are; otherwise the count stays
// below 64 and the passes within -7 .. 7, so that the many cheap runs on
// extreme coordinates are not crowded out by results of 65,536 points, each
// as costly as a thousand small ones.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "canvas.h"
#include "checked.h"
#include "drawing_area.h"
#include "files.h"
#include "polygon.h"
#include "refresh.h"
#include "resultlist.h"
#include "subdivide.h"
#include "switches.h"

using namespace lumask;
namespace fs = std::filesystem;

namespace {

constexpr int CanvasWidth = 61, CanvasHeight = 43, CanvasStride = 64;
constexpr uint32_t Guard = 0x12345678;

[[noreturn]] void Fail(const char* what, int32_t n, int32_t passes) {
    std::fprintf(stderr, "%s (corners %d, passes %d)\n", what, n, passes);
    std::abort();
}

// The largest p <= passes with n * 2^p <= PointCapacity, 0 for passes < 1.
int32_t ExpectedCount(int32_t n, int32_t passes) {
    int32_t room = 0;
    while ((int64_t{n} << (room + 1)) <= PointCapacity) ++room;
    const int32_t p = passes < 1 ? 0 : std::min(passes, room);
    return static_cast<int32_t>(int64_t{n} << p);
}

struct Fixture {
    TTempDir dir;
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t{CanvasStride} * CanvasHeight);
    std::vector<TPoint> cornersBefore;
    const TPoint* corners = nullptr;
    const TPointF* work = nullptr;
    const TPointF* next = nullptr;
    // The buffers' entries a run may write, before it and after the
    // vectorised run, for the comparison with the plain one.
    std::vector<TPointF> workBefore, nextBefore, workVectorised, nextVectorised;

    Fixture() {
        if (SwitchOn("LUMASK_PLAIN_SUBDIVISION")) SetVectorisedSubdivision(false);
        ResetToDrawingArea();
        corners = Corners.data();
        work = WorkPts.data();
        next = NextPts.data();
    }
};

Fixture& F() {
    static Fixture f;
    return f;
}

// Runs `work` and returns the message of the checked error it raised, or ""
// when it completed; any other failure stops the fuzzer.
template <class Work>
std::string Outcome(Work&& work, int32_t n, int32_t passes) {
    try {
        work();
        return "";
    } catch (const IntOverflowError& e) {
        if (std::string(e.what()) != "Integer overflow") Fail("wrong overflow message", n, passes);
        return e.what();
    } catch (const RangeError& e) {
        if (std::string(e.what()) != "Range check error") Fail("wrong range message", n, passes);
        return e.what();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "unexpected failure: %s\n", e.what());
        Fail("unexpected failure", n, passes);
    }
}

void Save(const TPointArrayF& from, size_t count, std::vector<TPointF>& to) { to.assign(from.begin(), from.begin() + count); }
void Restore(const std::vector<TPointF>& from, TPointArrayF& to) { std::copy(from.begin(), from.end(), to.begin()); }
bool Same(const TPointArrayF& a, const std::vector<TPointF>& b) {
    return std::memcmp(a.data(), b.data(), sizeof(TPointF) * b.size()) == 0;
}

// The subdivision on both paths from the same buffers: the plain run's
// outcome, after checking that the vectorised run had the same.
std::string SubdivideOnBothPaths(Fixture& f, int32_t n, int32_t passes) {
    const auto subdivide = [&] { Subdivide(passes); };
    if (!VectorisedSubdivisionInUse()) return Outcome(subdivide, n, passes);
    // Entries beyond the largest count that fits are never written.
    const size_t span = size_t(ExpectedCount(n, passes));
    Save(WorkPts, span, f.workBefore);
    Save(NextPts, span, f.nextBefore);
    const std::string vectorised = Outcome(subdivide, n, passes);
    const int32_t vectorisedCount = WorkCount;
    Save(WorkPts, span, f.workVectorised);
    Save(NextPts, span, f.nextVectorised);

    Restore(f.workBefore, WorkPts);
    Restore(f.nextBefore, NextPts);
    WorkCount = n;
    SetVectorisedSubdivision(false);
    const std::string plain = Outcome(subdivide, n, passes);
    SetVectorisedSubdivision(true);
    if (vectorised != plain) Fail("the vectorised and the plain path raise different errors", n, passes);
    if (WorkCount != vectorisedCount) Fail("the vectorised and the plain path leave different counts", n, passes);
    if (!Same(WorkPts, f.workVectorised) || !Same(NextPts, f.nextVectorised))
        Fail("the vectorised and the plain path leave different points", n, passes);
    return plain;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    Fixture& f = F();
    static const bool large = std::getenv("FUZZ_CAPACITY") != nullptr;
    const bool refresh = data[4] & 1;
    const bool circles = data[4] & 2;
    int32_t passes;
    std::memcpy(&passes, data, 4);
    if (!large) passes %= 8;
    const uint32_t count = data[5] | data[6] << 8 | uint32_t{data[7]} << 16;
    const int32_t n = static_cast<int32_t>(count % (large ? PointCapacity + 1 : 64));
    const uint8_t* coords = data + 8;
    const size_t pairs = (size - 8) / 8;

    for (int32_t i = 0; i < n; ++i) {
        int32_t xy[2] = {0, 0};
        if (pairs > 0) std::memcpy(xy, coords + (i % pairs) * 8, 8);
        Corners[i] = {xy[0], xy[1]};
    }
    CornerCount = n;
    WorkCount = n;
    f.cornersBefore.assign(Corners.begin(), Corners.end());
    std::fill(f.pixels.begin(), f.pixels.end(), Guard);
    const fs::path file = f.dir.file();
    std::error_code ec;
    fs::remove(file, ec);

    TCanvas canvas(f.pixels.data(), CanvasWidth, CanvasHeight, CanvasStride);
    TResultList list;
    bool completed = true;
    if (refresh)
        completed = Outcome([&] { RefreshResult(canvas, list, passes, circles, {file.string()}); }, n, passes).empty();
    else if (n >= 2)  // the subdivision's precondition; the refresh tests it itself
        completed = SubdivideOnBothPaths(f, n, passes).empty();

    if (Corners.size() != size_t{PointCapacity} || WorkPts.size() != size_t{PointCapacity} ||
        NextPts.size() != size_t{PointCapacity} || Corners.data() != f.corners || WorkPts.data() != f.work ||
        NextPts.data() != f.next)
        Fail("a point array was resized or moved", n, passes);
    if (std::memcmp(Corners.data(), f.cornersBefore.data(), sizeof(TPoint) * PointCapacity) != 0)
        Fail("the corners changed", n, passes);
    for (int y = 0; y < CanvasHeight; ++y)
        for (int x = CanvasWidth; x < CanvasStride; ++x)
            if (f.pixels[size_t(y) * CanvasStride + x] != Guard) Fail("the canvas wrote past a row", n, passes);
    if (!completed) return 0;

    if (refresh && n < 2) {
        if (WorkCount != n || list.Count() != 0 || fs::exists(file)) Fail("a short polygon was refreshed", n, passes);
        return 0;
    }
    if (n < 2) return 0;
    if (WorkCount != ExpectedCount(n, passes)) Fail("result count off the formula", n, passes);
    if (passes < 1 || WorkCount == n) {
        for (int32_t i = 0; i < n; ++i)
            if (NextPts[i] != TPointF{double(Corners[i].X), double(Corners[i].Y)})
                Fail("no pass ran, yet the result is not the corners", n, passes);
        if (std::memcmp(WorkPts.data(), NextPts.data(), sizeof(TPointF) * WorkCount) != 0)
            Fail("no pass ran, yet the buffers differ", n, passes);
    }
    if (!refresh) return 0;

    if (list.Count() != WorkCount) Fail("the list does not hold one line per point", n, passes);
    for (int32_t i = 0; i < WorkCount; ++i) {
        char line[32];
        char* end = std::to_chars(line, line + 11, RoundCoord(NextPts[i].X)).ptr;
        *end++ = ',';
        *end++ = ' ';
        end = std::to_chars(end, end + 11, RoundCoord(NextPts[i].Y)).ptr;
        if (list.Line(i) != std::string_view(line, size_t(end - line))) Fail("a listed line differs from its point", n, passes);
    }
    if (ReadWholeFile(file) != list.Text()) Fail("the file differs from the list", n, passes);
    return 0;
}
