// SPDX-License-Identifier: MIT
// The switches a test run takes from its environment, so that CTest can run
// the same suites once more on the plain paths: LUMASK_PLAIN_SUBDIVISION
// turns the subdivision's vectorised path off, LUMASK_FULL_REFRESH the
// repaint from the kept result (every repaint the full computation).
#pragma once

#include <cstdlib>

#include "incremental.h"
#include "subdivide.h"

namespace lumask {

inline void ApplyPathSwitches() {
    if (std::getenv("LUMASK_PLAIN_SUBDIVISION") != nullptr) SetVectorisedSubdivision(false);
    if (std::getenv("LUMASK_FULL_REFRESH") != nullptr) SetIncrementalRefresh(false);
}

}  // namespace lumask
