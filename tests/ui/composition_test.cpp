// SPDX-License-Identifier: MIT
// The composition on a window of its own, which hands it a paint that
// draws one box: what it does for any host, apart from the main window.
#include "composition.h"

#include <QImage>
#include <QPaintEvent>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "flush_events.h"
#include "polygon.h"
#include "resultlist.h"

namespace lumask {
namespace {

class TBoxWindow : public TDirectPainting<QWidget> {
public:
    TBoxWindow()
        : composition({
              .window = this,
              .list = &list,
              .paint = [this](TCanvas& canvas, const TScene&, const TIncrementalRefresh*) { Paint(canvas); },
              .failed = [this](const QString& message) { failures.push_back({message, composition.Composing()}); },
          }) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(120, 80);
        composition.SetSceneRegion(rect());
    }

    static constexpr int32_t Passes = 2;

    struct TFailure {
        QString message;
        bool duringComposition;
    };

    TResultList list;
    TComposition composition;
    TPixelBox box{10, 10, 30, 30};
    bool fail = false;
    int paints = 0;
    std::vector<TFailure> failures;

protected:
    bool event(QEvent* event) override {
        if (event->type() != QEvent::UpdateRequest) return TDirectPainting<QWidget>::event(event);
        return composition.Sync(View, [&] { return TDirectPainting<QWidget>::event(event); });
    }
    void paintEvent(QPaintEvent* event) override { composition.Present(PaintTarget(), event->region(), View); }

private:
    static TView ViewOf(int32_t passes) {
        TView view;
        view.scene.passes = passes;
        return view;
    }
    static inline const TView View = ViewOf(Passes);

    void Paint(TCanvas& canvas) {
        ++paints;
        if (fail) throw std::runtime_error("Integer overflow");
        canvas.FillBox(box, clBlue);
    }
};

class Composition : public testing::Test {
protected:
    void SetUp() override {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        FlushEvents();
        window.paints = 0;
    }

    void TearDown() override { ClearPolygonState(); }

    TColor Px(int x, int y) const { return window.composition.Picture().pixel(x, y); }
    // What the toolkit last put on screen.
    QImage Screen() const {
        return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }

    TBoxWindow window;
};

TEST_F(Composition, RequestsBeforeAnUpdateComposeOnce) {
    window.box = {50, 40, 60, 50};
    for (int i = 0; i < 3; ++i) window.composition.Request();
    FlushEvents();
    EXPECT_EQ(window.paints, 1);
    EXPECT_EQ(Px(55, 45), clBlue);
    EXPECT_NE(Px(20, 20), clBlue) << "the box where it stood before is gone";
}

// The compute button's picture shows without a composition, and stays
// until the next change composes the scene over it.
TEST_F(Composition, ShowOnlyShowsItsDrawingUntilTheNextChange) {
    window.composition.ShowOnly([](TCanvas& c) { c.FillBox({70, 10, 80, 20}, clRed); });
    FlushEvents();
    EXPECT_EQ(window.paints, 0);
    EXPECT_EQ(Px(75, 15), clRed);
    EXPECT_EQ(Px(20, 20), clBlue);

    window.composition.Request();
    FlushEvents();
    EXPECT_EQ(window.paints, 1);
    EXPECT_NE(Px(75, 15), clRed);
    EXPECT_EQ(Px(20, 20), clBlue);
}

// The compute button's drawing between a change's request and its update
// leaves the change to that update, which composes the scene over the
// drawing: the change is not lost.
TEST_F(Composition, ShowOnlyAfterARequestLeavesTheChangeToItsUpdate) {
    window.box = {50, 40, 60, 50};
    window.composition.Request();
    window.composition.ShowOnly([](TCanvas& c) { c.FillBox({70, 10, 80, 20}, clRed); });
    FlushEvents();
    EXPECT_EQ(window.paints, 1);
    EXPECT_EQ(Px(55, 45), clBlue);
    EXPECT_NE(Px(20, 20), clBlue) << "the box where it stood before is gone";
    EXPECT_NE(Px(75, 15), clRed);
    EXPECT_EQ(Screen().pixel(55, 45), clBlue);
}

// A loss of the screen after the compute button's drawing, before its
// paint, composes the scene afresh: an uncovered window runs the refresh.
TEST_F(Composition, ALossOfTheScreenComposesEvenAfterShowOnly) {
    window.composition.ShowOnly([](TCanvas& c) { c.FillBox({70, 10, 80, 20}, clRed); });
    window.composition.Invalidate(QRegion(0, 0, 120, 80));
    FlushEvents();
    EXPECT_EQ(window.paints, 1);
    EXPECT_NE(Px(75, 15), clRed);
}

// The compute button's drawing may leave the list as it likes: the next
// update lists the result afresh rather than splicing its change into it.
TEST_F(Composition, ShowOnlyLeavesTheListToTheNextUpdate) {
    if (!IncrementalRefreshInUse()) GTEST_SKIP() << "the full refresh lists in the scene's paint";
    ResetToFrame(10, 10, 100, 60);
    window.composition.Request();
    FlushEvents();
    window.composition.ShowOnly([this](TCanvas&) { window.list.Clear(); });
    Corners[0] = {20, 10};
    window.composition.Request();
    FlushEvents();
    TResultList expected;
    TIncrementalRefresh().Update(expected, TBoxWindow::Passes);
    EXPECT_EQ(window.list.Text(), expected.Text());
}

// A paint outside an update (a render of a part of the window) while a
// change waits leaves none of the change behind.
TEST_F(Composition, APaintOfAPartWhileAChangeWaitsLeavesNoneOfIt) {
    window.box = {50, 40, 60, 50};
    window.composition.Request();
    window.grab(QRect(0, 0, 5, 5));
    FlushEvents();
    EXPECT_EQ(Px(55, 45), clBlue);
    EXPECT_NE(Px(20, 20), clBlue);
}

// A change the composition was not told of goes on screen wherever the
// toolkit paints next.
TEST_F(Composition, AnUntoldChangeShowsWhereTheToolkitPaints) {
    window.box = {50, 40, 60, 50};
    window.update(QRect(40, 30, 40, 30));
    FlushEvents();
    EXPECT_EQ(window.paints, 1);
    EXPECT_EQ(Screen().pixel(55, 45), clBlue);
}

// A paint that fails hands its message over while the composition runs (a
// box opened then would run paints within the paint), and the picture
// stays what it was.
TEST_F(Composition, AFailedPaintIsHandedOverAndThePictureStays) {
    const QImage before = window.composition.Picture().copy();
    window.fail = true;
    window.box = {50, 40, 60, 50};
    window.composition.Request();
    FlushEvents();
    ASSERT_EQ(window.failures.size(), 1u);
    EXPECT_EQ(window.failures[0].message, "Integer overflow");
    EXPECT_TRUE(window.failures[0].duringComposition);
    EXPECT_TRUE(window.composition.Picture() == before);

    window.fail = false;
    window.composition.Request();
    FlushEvents();
    EXPECT_EQ(Px(55, 45), clBlue);
}

}  // namespace
}  // namespace lumask
