// SPDX-License-Identifier: MIT
// The window's place on the screen: the centring arithmetic on screens of
// every kind, the primary screen in device pixels, and the first placement on
// an offscreen desktop whose primary screen stands right of another one
// (two_screens.json).
#include "placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace {

using lumask::TWindowPlacement;

std::string Text(QRect r) {
    return "(" + std::to_string(r.x()) + ", " + std::to_string(r.y()) + ") " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

TEST(Placement, CentresOnTheScreenWithTheTopLeftKeptOnIt) {
    const struct {
        QRect screen;
        QSize outer;
        QPoint want;
        const char* guards;
    } rows[] = {
        {{0, 0, 1280, 1024}, {596, 575}, {342, 224}, "centred"},
        {{0, 0, 1281, 1025}, {596, 575}, {342, 225}, "the offsets rounded toward zero"},
        {{1024, 0, 1280, 1024}, {894, 863}, {1217, 80}, "from the screen's own top left, not the desktop's"},
        {{-1280, -200, 1280, 1024}, {596, 575}, {-938, 24}, "a screen left of and above the desktop's origin"},
        {{0, 0, 640, 480}, {596, 575}, {22, 0}, "a screen lower than the window: the top raised to it"},
        {{0, 0, 500, 400}, {596, 575}, {0, 0}, "a screen narrower and lower: both raised"},
        {{1024, 300, 500, 400}, {596, 575}, {1024, 300}, "raised to the edges of a screen away from (0, 0)"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(Text(TWindowPlacement::CentredOuter(r.screen, r.outer)), Text(QRect(r.want, r.outer))) << r.guards;
}

TEST(Placement, DeviceSizeRoundsAtEveryScale) {
    const struct {
        qreal scale;
        QSize want;
    } rows[] = {{1, {596, 575}}, {1.25, {745, 719}}, {1.5, {894, 863}}, {2, {1192, 1150}}};
    for (const auto& r : rows) {
        const QSize got = TWindowPlacement::DeviceSize({596, 575}, r.scale);
        EXPECT_EQ(got, r.want) << "scale " << r.scale << ": " << got.width() << "x" << got.height();
    }
}

// Off X11 the screen in device pixels is the toolkit's, its top left kept
// and its size scaled back: the same at scale factor 1 and 2 (both run).
TEST(Placement, PrimaryScreenInDevicePixels) {
    const TWindowPlacement::Screen screen = TWindowPlacement::PrimaryScreen();
    EXPECT_EQ(Text(screen.geometry), Text({1024, 0, 1280, 1024}))
        << "scale " << QGuiApplication::primaryScreen()->devicePixelRatio();
    EXPECT_EQ(Text(screen.workArea), Text({1024, 0, 1280, 1024}))
        << "scale " << QGuiApplication::primaryScreen()->devicePixelRatio();
}

// Without a window manager the first placement is final: centred on the
// primary screen, which here does not start at (0, 0).
TEST(Placement, FirstShowCentresOnThePrimaryScreen) {
    const QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_EQ(primary->geometry(), QRect(1024, 0, 1280, 1024)) << "two_screens.json puts the primary screen there";
    QWidget window;
    TWindowPlacement placement(&window, {596, 575});
    bool placed = false;
    QObject::connect(&placement, &TWindowPlacement::WindowPlaced, [&] { placed = true; });
    window.winId();
    placement.Begin();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(placed);
    EXPECT_TRUE(placement.Placed());
    EXPECT_EQ(Text(window.geometry()), Text({1024 + 342, 224, 596, 575}));
}

}  // namespace
