// SPDX-License-Identifier: MIT
// The core tests' entry, with the plain paths the environment asks for
// (switches.h).
#include <gtest/gtest.h>

#include "switches.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    lumask::ApplyPathSwitches();
    return RUN_ALL_TESTS();
}
