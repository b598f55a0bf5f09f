// SPDX-License-Identifier: MIT
// Grid snapping and corner picking for pointer positions.
#pragma once

#include <cstdint>

#include "types.h"

namespace lumask {

// Pitch of the grid that corners lie on and whose points are drawn as dots.
inline constexpr int32_t GridStep = 10;
// A corner is under the pointer when its squared distance is below this.
inline constexpr int64_t PickLimit = 500;

// Snaps toward zero, not toward minus infinity: -7 gives 0, -13 gives -10,
// so the cell around 0 is 19 pixels wide. Never grows the magnitude.
inline int32_t SnapToGrid(int32_t v) { return v / GridStep * GridStep; }

// The first corner in index order within the pick limit of p (not the
// nearest), or CornerCount when none is. The squared distance is formed in
// 64 bits, so no corner or pointer position can overflow it.
int32_t FindCorner(TPoint p);

}  // namespace lumask
