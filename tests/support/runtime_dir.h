// SPDX-License-Identifier: MIT
// A runtime directory of the tests' own. Qt wants one (XDG_RUNTIME_DIR,
// owned by the user, mode 0700); without it every QApplication warns on
// standard error and makes /tmp/runtime-<user>, which outlives the tests.
#pragma once

#include <sys/stat.h>

#include <cstdlib>

namespace lumask {

// Unless one is set already: LUMASK_TEST_RUNTIME_DIR, in the build tree, for
// this process and the programs it starts. Call it before QApplication.
inline void UseTestRuntimeDir() {
    const char* set = std::getenv("XDG_RUNTIME_DIR");
    if (set != nullptr && *set != '\0') return;
    mkdir(LUMASK_TEST_RUNTIME_DIR, 0700);  // there already after the first test
    setenv("XDG_RUNTIME_DIR", LUMASK_TEST_RUNTIME_DIR, 1);
}

}  // namespace lumask
