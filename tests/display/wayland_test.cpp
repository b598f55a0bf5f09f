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

// Under a kiosk compositor (wayland_test.sh sets LUMASK_TEST_KIOSK), which
// gives the window the output's size.
bool UnderKiosk() { return qEnvironmentVariableIsSet("LUMASK_TEST_KIOSK"); }

TEST_F(Wayland, TheDecoratedWindowHasTheOuterSize) {
    ASSERT_TRUE(QGuiApplication::platformName().startsWith("wayland")) << QGuiApplication::platformName().toStdString();
    if (UnderKiosk()) GTEST_SKIP() << "a kiosk sizes the window itself";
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

// A compositor that decides the size (a kiosk's whole output) keeps it: a
// window made smaller again would have its title bar drawn for the other
// size. The layout stays at the top left, the points file as ever.
TEST_F(Wayland, AKioskKeepsTheSizeItGives) {
    if (!UnderKiosk()) GTEST_SKIP() << "not under a kiosk";
    const QSize output = form->screen()->geometry().size();
    // The size is checked below, with what it was when the wait gave up.
    (void)QTest::qWaitFor([&] { return form->frameGeometry().size() == output; }, 5000);
    EXPECT_EQ(form->frameGeometry().size(), output) << "the window is " << form->width() << "x" << form->height();
    // Long after the placement, the compositor's size still holds.
    QTest::qWait(500);
    EXPECT_EQ(form->frameGeometry().size(), output);
    EXPECT_EQ(PointsFile(), StartupFile) << "the first paint writes the start-up curve";
}

}  // namespace
}  // namespace lumask
