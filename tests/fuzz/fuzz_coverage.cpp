// SPDX-License-Identifier: MIT
// The coverage mode on any polygons of a small grid, where corners
// coincide, edges overlap and cross, rings touch and nest: most inputs are
// no coverage, and the few that are come out smoothed.
//
// Checked: the check and the smoothing end, with no fault of memory or
// undefined behaviour, in both arithmetics; one thread and three give the
// same refusal (the same records and words) or the same points; a refusal
// names records that exist; every smoothed ring has points.
//
// Input: 1 byte, the passes (0 to 4); then rings, each a byte (its corners,
// 3 to 10, and whether it is a hole of the ring before's polygon) and a
// byte a corner (x and y from 0 to 15, ten units apart).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "coverage.h"
#include "coverage_arithmetic.h"

using namespace lumask;

namespace {

struct TRingIn {
    bool hole;
    std::vector<TPoint> corners;
};

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

template <class A>
struct TOutcome {
    bool refused = false;
    uint32_t first = 0, second = 0;
    std::string what;
    std::vector<std::vector<typename A::Point>> rings;
};

template <class A>
TOutcome<A> Run(const std::vector<TRingIn>& rings, int32_t passes, int threads) {
    TCoverage<A> c;
    uint32_t records = 0;
    for (const TRingIn& r : rings) {
        if (!r.hole || records == 0) {
            c.AddRecord();
            c.AddPolygon();
            ++records;
        }
        std::vector<typename A::Point> corners;
        for (const TPoint& p : r.corners) corners.push_back({decltype(A::Point::X)(p.X), decltype(A::Point::Y)(p.Y)});
        c.AddRing(corners);
    }
    TOutcome<A> o;
    try {
        c.Prepare(passes, threads);
    } catch (const TCoverageError& e) {
        o.refused = true;
        o.first = e.First;
        o.second = e.Second;
        o.what = e.what();
        if (e.First >= records || (e.Second != NoRecord && (e.Second >= records || e.Second <= e.First)))
            Fail("a refusal names no such records");
        return o;
    }
    A arith;
    for (uint32_t i = 0; i < rings.size(); ++i) {
        o.rings.emplace_back();
        c.SmoothRing(i, arith, o.rings.back());
        if (o.rings.back().empty()) Fail("a smoothed ring without points");
    }
    return o;
}

template <class A>
void Check(const std::vector<TRingIn>& rings, int32_t passes) {
    const TOutcome<A> one = Run<A>(rings, passes, 1), three = Run<A>(rings, passes, 3);
    if (one.refused != three.refused || one.what != three.what || one.first != three.first ||
        one.second != three.second || one.rings != three.rings)
        Fail("one thread and three differ");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int32_t passes = data[0] % 5;
    std::vector<TRingIn> rings;
    for (size_t at = 1; at < size && rings.size() < 12;) {
        const uint8_t head = data[at++];
        TRingIn ring{(head & 0x80) != 0, {}};
        const size_t corners = 3 + (head & 0x7F) % 8;
        for (size_t k = 0; k < corners && at < size; ++k, ++at)
            ring.corners.push_back({int32_t(data[at] & 0x0F) * 10, int32_t(data[at] >> 4) * 10});
        if (ring.corners.size() == corners) rings.push_back(ring);
    }
    if (rings.empty()) return 0;
    Check<TGridArithmetic>(rings, passes);
    Check<TDoubleArithmetic>(rings, passes);
    return 0;
}
