#include "picking.h"

#include "polygon.h"

namespace lumask {

int32_t FindCorner(TPoint p) {
    const TPoint* c = Corners.data();
    for (int32_t i = 0; i < CornerCount; ++i) {
        // Differences in 64 bits never overflow; a squared distance below
        // PickLimit (500 < 23 * 23) needs both offsets below 23, which also
        // keeps the squares small.
        const int64_t dx = int64_t(c[i].X) - p.X;
        const int64_t dy = int64_t(c[i].Y) - p.Y;
        if (dx > -23 && dx < 23 && dy > -23 && dy < 23 && dx * dx + dy * dy < PickLimit)
            return i;
    }
    return CornerCount;
}

}  // namespace lumask
