// SPDX-License-Identifier: MIT
// GoogleTest entry for the suites that need Qt: one QApplication for the
// process, offscreen unless a platform is named, with the tests' own runtime
// directory.
#include <QApplication>

#include <gtest/gtest.h>

#include "runtime_dir.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    lumask::UseTestRuntimeDir();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
