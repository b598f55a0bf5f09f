// SPDX-License-Identifier: MIT
// GoogleTest entry for the suites that need Qt: one QApplication for the
// process, offscreen unless a platform is named, with the tests' own runtime
// directory, and the plain paths the environment asks for (switches.h).
#include <QApplication>

#include <gtest/gtest.h>

#include "switches.h"
#include "runtime_dir.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    lumask::UseTestRuntimeDir();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    lumask::ApplyPathSwitches();
    return RUN_ALL_TESTS();
}
