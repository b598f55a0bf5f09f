// SPDX-License-Identifier: MIT
// The main window under a Wayland compositor (wayland_test.sh starts one):
// the toolkit draws the title bar and frame itself, and the decorated window
// has the outer size, in the compositor's units at any output scale.
#include <QGuiApplication>
#include <QTest>
#include <QWindow>

#include "startup_curve.h"
#include "window_fixture.h"

namespace lumask {
namespace {

using Wayland = WindowTest;

TEST_F(Wayland, TheDecoratedWindowHasTheOuterSize) {
    ASSERT_TRUE(QGuiApplication::platformName().startsWith("wayland")) << QGuiApplication::platformName().toStdString();
    const QSize outer(596, 575);
    // The size is checked below, with what it was when the wait gave up.
    (void)QTest::qWaitFor([&] { return form->frameGeometry().size() == outer; }, 5000);
    // The compositor's output scale, which the toolkit takes for its own.
    const double scale = qEnvironmentVariableIsSet("LUMASK_TEST_SCALE") ? qEnvironmentVariable("LUMASK_TEST_SCALE").toDouble() : 1.0;
    EXPECT_EQ(form->devicePixelRatio(), scale);
    const QMargins frame = form->windowHandle()->frameMargins();
    EXPECT_GT(frame.top(), 0) << "no title bar of the toolkit's own";
    EXPECT_EQ(form->frameGeometry().size(), outer)
        << form->width() << "x" << form->height() << " inside a frame of " << frame.left() << ", " << frame.top()
        << ", " << frame.right() << ", " << frame.bottom();
    FlushEvents();
    EXPECT_EQ(PointsFile(), StartupFile) << "the first paint writes the start-up curve";
}

}  // namespace
}  // namespace lumask
