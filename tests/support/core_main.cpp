// SPDX-License-Identifier: MIT
// The core tests' entry. With LUMASK_PLAIN_SUBDIVISION set in the
// environment every suite runs with the subdivision's vectorised path
// switched off, so the plain path passes the same tests on its own.
#include <cstdlib>

#include <gtest/gtest.h>

#include "subdivide.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (std::getenv("LUMASK_PLAIN_SUBDIVISION") != nullptr) lumask::SetVectorisedSubdivision(false);
    return RUN_ALL_TESTS();
}
