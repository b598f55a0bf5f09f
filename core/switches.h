// SPDX-License-Identifier: MIT
// The two switches that turn the incremental refresh and the vectorised
// subdivision off, read from the environment by the program at start and
// by the test suites, so that either path can be run, measured and
// compared on its own: LUMASK_FULL_REFRESH makes every
// repaint the full refresh (no incremental one), LUMASK_PLAIN_SUBDIVISION
// the subdivision plain (no vectorised pass, nor the vectorised rounding
// and bounds of a run that come with it). Set to anything but empty or 0, a
// switch is on.
#pragma once

#include <cstdlib>
#include <cstring>

#include "incremental.h"
#include "subdivide.h"

namespace lumask {

inline bool SwitchOn(const char* name) {
    const char* value = std::getenv(name);
    return value && *value && std::strcmp(value, "0") != 0;
}

inline void ApplyPathSwitches() {
    if (SwitchOn("LUMASK_PLAIN_SUBDIVISION")) SetVectorisedSubdivision(false);
    if (SwitchOn("LUMASK_FULL_REFRESH")) SetIncrementalRefresh(false);
}

}  // namespace lumask
