// SPDX-License-Identifier: MIT
#include "records.h"

namespace lumask {

namespace {

// What a geometry keeps of its points' storage between records.
constexpr size_t KeptPoints = 4096;

}  // namespace

void TGeometry::Clear() {
    Kind = TGeometryKind::Null;
    // A geometry keeps its storage for the next record, but not that of a
    // large one: a batch's records would otherwise each come to hold the
    // largest geometry they ever held.
    if (Points.capacity() > KeptPoints) std::vector<TPoint>().swap(Points);
    Points.clear();
    PathEnds.clear();
    PartEnds.clear();
    Real.Clear();
}

void TRecord::Clear() {
    Geometry.Clear();
    Head.clear();
    Tail.clear();
    Slots.clear();
    Verbatim = false;
    Fault = TFault::None;
    FaultLine = FaultColumn = 0;
    Error.clear();
}

void TRecord::Fail(TFault fault, int64_t line, int64_t column, std::string what) {
    if (Bad()) return;
    Fault = fault;
    FaultLine = line;
    FaultColumn = column;
    Error = std::move(what);
}

}  // namespace lumask
