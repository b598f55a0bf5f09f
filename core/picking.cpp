// SPDX-License-Identifier: MIT
#include "picking.h"

#include "polygon.h"

namespace lumask {

namespace {

// A squared distance below PickLimit needs both offsets below PickReach in
// magnitude: the smallest reach whose square is not below the limit.
constexpr int64_t PickReach = 23;
static_assert(PickReach * PickReach >= PickLimit && (PickReach - 1) * (PickReach - 1) < PickLimit);

}  // namespace

int32_t FindCorner(TPoint p) {
    const TPoint* c = Corners.data();
    for (int32_t i = 0; i < CornerCount; ++i) {
        // Differences in 64 bits never overflow; the reach test rejects most
        // corners before any product, and keeps the squares small.
        const int64_t dx = int64_t(c[i].X) - p.X;
        const int64_t dy = int64_t(c[i].Y) - p.Y;
        if (dx > -PickReach && dx < PickReach && dy > -PickReach && dy < PickReach &&
            dx * dx + dy * dy < PickLimit)
            return i;
    }
    return CornerCount;
}

}  // namespace lumask
