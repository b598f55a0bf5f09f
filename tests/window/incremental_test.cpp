// SPDX-License-Identifier: MIT
// The incremental refresh's repaint against the full refresh: a window
// driven through random edits repaints incrementally, and after every step
// a second window composes the same state in full (the switch off); the points file's bytes, the list and every pixel of the scene
// must agree, and so must the errors.
#include <QCheckBox>
#include <QPushButton>
#include <QScreen>

#include <climits>
#include <memory>
#include <random>
#include <string>

#include "incremental.h"
#include "label.h"
#include "paint_spy.h"
#include "spinedit.h"
#include "speedbutton.h"
#include "window_fixture.h"

using namespace lumask;

namespace {

class Incremental : public WindowTest {
public:
    void SetUp() override {
        WindowTest::SetUp();
        if (!IncrementalRefreshInUse()) GTEST_SKIP() << "the incremental refresh is off for this run";
        m_reference = std::make_unique<TfrmMain>();
        m_reference->PointsFile = {PointsFilePath(m_referenceDir.path().string())};
        m_reference->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_reference.get()));
        // The reset button's repaint goes to the window under test.
        SetRepaintHook([f = form] { f->RequestRepaint(); });
        ResetToDrawingArea();
        form->RequestRepaint();
        FlushEvents();
    }
    void TearDown() override {
        m_reference.reset();
        WindowTest::TearDown();
    }

    // Repaints the window as a mouse event does and compares it with the
    // whole composition of the same state.
    void RepaintAndCompare(const std::string& step) {
        SCOPED_TRACE(step);
        const size_t reported = errors.size();
        form->RequestRepaint();
        FlushEvents();
        const std::string error = errors.size() > reported ? errors.back().text.toStdString() : "none";

        MirrorControls();
        SetIncrementalRefresh(false);
        std::string referenceError = "none";
        try {
            m_reference->ComposeScene();
        } catch (const std::exception& e) {
            referenceError = std::string(e.what()) + ".";
        }
        SetIncrementalRefresh(true);
        ASSERT_EQ(error, referenceError);
        ASSERT_TRUE(SameText("the list", form->memoPoints.Text(), m_reference->memoPoints.Text()));
        ASSERT_TRUE(SameText("the file", PointsFile(), ReadWholeFile(m_referenceDir.path() / PointsFileName)));
        ASSERT_TRUE(SameScene());
    }

    // The controls the composition reads, as the window has them.
    void MirrorControls() {
        m_reference->seNItera->SetText(form->seNItera->Text());
        m_reference->chkVertices->setChecked(form->chkVertices->isChecked());
        m_reference->chkPolyline->setChecked(form->chkPolyline->isChecked());
    }

    static ::testing::AssertionResult SameText(const char* what, std::string_view a, std::string_view b) {
        if (a == b) return ::testing::AssertionSuccess();
        size_t i = 0;
        while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
        return ::testing::AssertionFailure() << what << " differs from byte " << i << " on (" << a.size() << " bytes, "
                                             << b.size() << " in the full refresh's): \""
                                             << a.substr(i, 24) << "\" against \"" << b.substr(i, 24) << "\"";
    }

    // The two pictures agree wherever the scene shows.
    ::testing::AssertionResult SameScene() const {
        const QImage& a = form->Picture();
        const QImage& b = m_reference->Picture();
        if (a.size() != b.size()) return ::testing::AssertionFailure() << "sizes differ";
        QRegion covered;
        for (QWidget* w : {static_cast<QWidget*>(form->cmdReset), static_cast<QWidget*>(form->cmdLumask),
                           static_cast<QWidget*>(form->seNItera), static_cast<QWidget*>(form->chkVertices),
                           static_cast<QWidget*>(form->chkPolyline)})
            covered += w->geometry();
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y) && !covered.contains(QPoint(x, y)))
                    return ::testing::AssertionFailure()
                           << "pixel (" << x << ", " << y << ") is " << std::hex << a.pixel(x, y) << ", the whole composition "
                           << b.pixel(x, y);
        return ::testing::AssertionSuccess();
    }

protected:
    TTempDir m_referenceDir;
    std::unique_ptr<TfrmMain> m_reference;
};

}  // namespace

TEST_F(Incremental, RandomEditsRepaintAsTheFullRefresh) {
    std::mt19937 rng(21);
    const auto any = [&](int lo, int hi) { return int32_t(lo + int(rng() % uint32_t(hi - lo + 1))); };
    const auto onGrid = [&] { return TPoint{any(-2, 62) * 10, any(-2, 58) * 10}; };
    // Near the limits: the incremental refresh's own bound (TameLimit) and either side of it,
    // and where the scene's markers and the subdivision overflow.
    const auto extreme = [&] {
        const int32_t values[] = {TameLimit, TameLimit + 1, -TameLimit - 1, (1 << 30) - 10, INT32_MAX - 2,
                                  INT32_MIN + 2, INT32_MAX, INT32_MIN};
        return values[rng() % 8];
    };
    const char* passes[] = {"3", "1", "2", "5", "10", "0", "-2", "12", ""};
    for (int step = 0; step < 400; ++step) {
        std::string what;
        switch (rng() % 16) {
            case 0: case 1: case 2: case 3: case 4: {  // drag a corner by a cell or anywhere
                if (CornerCount == 0) break;
                const int32_t k = any(0, CornerCount - 1);
                TPoint& c = Corners[size_t(k)];
                c = rng() % 2 ? TPoint{c.X + any(-1, 1) * 10, c.Y + any(-1, 1) * 10} : onGrid();
                what = "drag corner " + std::to_string(k);
                break;
            }
            case 5: {  // several corners at once, far apart
                for (int i = 0; i < 3 && CornerCount > 0; ++i) Corners[size_t(any(0, CornerCount - 1))] = onGrid();
                what = "several corners";
                break;
            }
            case 6: {  // a new polygon
                const int32_t n = any(0, 70);
                for (int32_t i = 0; i < n; ++i) Corners[size_t(i)] = onGrid();
                CornerCount = n;
                what = "new polygon of " + std::to_string(n);
                break;
            }
            case 7:
                if (CornerCount < PointCapacity) {
                    Corners[size_t(CornerCount)] = onGrid();
                    ++CornerCount;
                }
                what = "corner appended";
                break;
            case 8:
                form->seNItera->SetText(passes[rng() % 9]);
                what = "passes " + form->seNItera->Text().toStdString();
                break;
            case 9:
                QTest::mouseClick(rng() % 2 ? form->chkVertices : form->chkPolyline, Qt::LeftButton);
                what = "check box";
                break;
            case 10:
                form->cmdResetClick();
                what = "reset";
                break;
            case 11: {
                if (CornerCount == 0) break;
                TPoint& c = Corners[size_t(any(0, CornerCount - 1))];
                (rng() % 2 ? c.X : c.Y) = extreme();
                what = "corner near the bounds";
                break;
            }
            case 12:
                GuideFrom = onGrid();
                GuideTo = rng() % 4 ? onGrid() : GuideFrom;
                what = "guide line";
                break;
            case 13: {  // a paint of a label alone shows only the label
                if (CornerCount > 0) Corners[size_t(any(0, CornerCount - 1))] = onGrid();
                form->lblInfo1->SetCaption(QString("x: %1").arg(step));
                FlushEvents();
                what = "label paint";
                break;
            }
            case 14:
                // On both: a compute that fails leaves the list empty.
                QTest::mouseClick(form->cmdLumask, Qt::LeftButton);
                MirrorControls();
                QTest::mouseClick(m_reference->cmdLumask, Qt::LeftButton);
                FlushEvents();
                what = "compute button";
                break;
            default: {  // uncovered
                QExposeEvent uncovered(QRegion(any(0, 500), any(0, 500), 60, 60));
                QCoreApplication::sendEvent(form->windowHandle(), &uncovered);
                what = "uncovered";
                break;
            }
        }
        RepaintAndCompare("step " + std::to_string(step) + ": " + what);
        if (step % 50 == 0) {
            ASSERT_TRUE(ScreenShowsThePicture()) << "step " << step;
        }
    }
}

// The guide line's old place is drawn again when one of its ends moves
// alone: ending the new-polygon mode with the pointer in the window's
// top-left cell leaves its end at (0, 0) and moves only its start there.
TEST_F(Incremental, TheGuideLineIsRedrawnWhenOneEndMoves) {
    const struct {
        TPoint from, to;
        const char* step;
    } steps[] = {
        {{500, 450}, {300, 300}, "a guide from the last corner"},
        {{500, 450}, {0, 0}, "the pointer in the top-left cell: only the end moves"},
        {{0, 0}, {0, 0}, "the mode ended there: only the start moves"},
        {{100, 150}, {200, 200}, "a guide from another corner"},
        {{500, 450}, {200, 200}, "only the start moves, within the area"},
        // Short lines, each a small change after a small one, drawn from
        // what the incremental refresh holds: one end moved onto the other, either way.
        {{200, 200}, {230, 220}, "a short guide"},
        {{200, 200}, {240, 220}, "its end a cell on"},
        {{240, 220}, {240, 220}, "its start moved onto its end"},
        {{300, 300}, {320, 310}, "another short guide"},
        {{300, 300}, {330, 310}, "its end a cell on again"},
        {{300, 300}, {300, 300}, "its end moved back onto its start"},
    };
    for (const auto& s : steps) {
        GuideFrom = s.from;
        GuideTo = s.to;
        RepaintAndCompare(s.step);
    }
}

// A polygon at the capacity, at no pass and at one that does not fit, and
// corners dragged round it.
TEST_F(Incremental, DragsOnAPolygonAtTheCapacity) {
    std::mt19937 rng(65536);
    for (int32_t i = 0; i < PointCapacity; ++i) Corners[size_t(i)] = {i % 256 * 2, i / 256 * 2};
    CornerCount = PointCapacity;
    for (const char* passes : {"0", "1"}) {
        form->seNItera->SetText(passes);
        RepaintAndCompare(std::string("capacity, passes ") + passes);
        for (int step = 0; step < 6; ++step) {
            int32_t k = int32_t(rng() % PointCapacity);
            if (step < 2) k = step == 0 ? 0 : PointCapacity - 1;
            Corners[size_t(k)] = {int32_t(rng() % 600), int32_t(rng() % 560)};
            RepaintAndCompare("capacity, corner " + std::to_string(k));
        }
    }
}

// Corners of several blocks of the incremental refresh's boxes (a row of them along the
// top): a corner moved far from its block's first place must still be
// found there when a later change, round corners of another block, clears
// the pixels about its new place.
TEST_F(Incremental, ACornerMovedFarIsRedrawnByALaterChangeNearIt) {
    std::vector<TPoint> row;
    for (int32_t i = 0; i < 200; ++i) row.push_back({20 + 2 * i, 50});
    SetCorners(row);
    RepaintAndCompare("a row of corners");
    Corners[10] = {300, 500};
    RepaintAndCompare("corner 10, of the first block, far below the row");
    Corners[149] = {290, 480};
    Corners[150] = {330, 500};
    Corners[151] = {320, 520};
    RepaintAndCompare("corners 149 to 151, of the third block, round it");
    Corners[150] = {340, 500};
    RepaintAndCompare("corner 150 a cell on: a box over corner 10's marker and edges only");
}

// The largest load of the window, one corner of 64 dragged at 10 passes:
// the repaint covers what changed, not the scene.
TEST_F(Incremental, ADragRepaintsOnlyAroundTheCorner) {
    std::vector<TPoint> ring;
    for (int i = 0; i < 64; ++i)
        ring.push_back({300 + int32_t(140 * std::cos(i * M_PI / 32)) / 10 * 10, 300 + int32_t(140 * std::sin(i * M_PI / 32)) / 10 * 10});
    SetCorners(ring);
    form->seNItera->SetText("10");
    RepaintAndCompare("ring");
    struct PaintRegion : QObject {
        QRegion painted;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
            return false;
        }
    } spy;
    form->installEventFilter(&spy);
    Corners[0].X += 10;
    RepaintAndCompare("corner 0 one cell right");
    form->removeEventFilter(&spy);
    const QRect box = spy.painted.boundingRect();
    EXPECT_TRUE(box.contains(QRect(430, 290, 20, 20))) << "the corner's old and new places";
    int area = 0;
    for (const QRect& r : spy.painted) area += r.width() * r.height();
    EXPECT_LT(area, 20000) << "a box round the corner and the labels and toggles, not the scene";
}

// A drag repaint hands the toolkit the box in which the scene changed and
// the labels whose text changed, and no label or toggle that stays as it
// was; a move within a grid cell changes nothing on screen, though the
// repaint runs and saves.
TEST_F(Incremental, ADragRepaintSendsOnlyWhatChanged) {
    std::vector<TPoint> ring;
    for (int i = 0; i < 64; ++i)
        ring.push_back({300 + int32_t(140 * std::cos(i * M_PI / 32)) / 10 * 10, 300 + int32_t(140 * std::sin(i * M_PI / 32)) / 10 * 10});
    SetCorners(ring);
    form->seNItera->SetText("10");
    QTest::mouseClick(form->btnEditMode, Qt::LeftButton);
    form->FormMouseMove(0, 440, 300);  // onto corner 0
    form->FormMouseMove(ssLeft, 441, 300);  // its label says bCorner now
    FlushEvents();
    const struct {
        int32_t x;
        bool moves;  // to another grid cell
    } steps[] = {{450, true}, {455, false}, {440, true}, {443, false}, {450, true}, {460, true}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.x);
        const QRect info1Before = form->lblInfo1->geometry();
        const int composed = form->ComposedPaints();
        std::filesystem::remove(dir / PointsFileName);
        TPaintSpy spy(form);
        form->FormMouseMove(ssLeft, step.x, 300);
        FlushEvents();
        EXPECT_EQ(form->ComposedPaints(), composed + 1);
        EXPECT_EQ(PointsFile(), form->memoPoints.Text());
        for (QWidget* w : std::initializer_list<QWidget*>{form->lblInfo2, form->Label1, form->btnEditMode,
                                                          form->btnNewMode})
            EXPECT_EQ(spy.Paints(w), 0) << w->objectName().toStdString();
        if (!step.moves) {
            EXPECT_TRUE(spy.Painted().isEmpty()) << "nothing changed on screen";
            continue;
        }
        EXPECT_EQ(spy.Paints(form->lblInfo1), 1) << "its text changed";
        const QRegion scene = spy.Painted() - info1Before - form->lblInfo1->geometry();
        EXPECT_TRUE(QRect(380, 220, 140, 160).contains(scene.boundingRect())) << "round corner 0";
    }
}

// A small polygon's every drag changes most of the scene, which is then
// drawn whole with the images swapped: a run of them, with paints of a
// label alone between, where only the label's part goes on screen.
TEST_F(Incremental, DragsOfASmallPolygon) {
    for (int step = 0; step < 12; ++step) {
        Corners[0] = {Corners[0].X + (step % 4 < 2 ? 10 : -10), Corners[0].Y + 10 * (step % 3 - 1)};
        if (step % 3 == 2) {
            form->lblInfo1->SetCaption(QString("x: %1").arg(step));
            FlushEvents();
        }
        RepaintAndCompare("drag " + std::to_string(step));
    }
    ASSERT_TRUE(ScreenShowsThePicture());

    // A large change swaps the images: what comes after must not be drawn
    // into the picture before, nor taken from it where the compute button
    // drew.
    std::vector<TPoint> ring;
    for (int i = 0; i < 40; ++i) ring.push_back({300 + i % 7 * 20, 200 + i / 7 * 30});
    SetCorners(ring);
    RepaintAndCompare("a new polygon");
    Corners[3] = {-200, 700};
    RepaintAndCompare("a corner far off");
    Corners[3] = {-190, 700};
    RepaintAndCompare("the same corner a cell on");
    Corners[3] = {-200, 700};
    RepaintAndCompare("the corner back");
    QTest::mouseClick(form->cmdLumask, Qt::LeftButton);
    MirrorControls();
    QTest::mouseClick(m_reference->cmdLumask, Qt::LeftButton);
    RepaintAndCompare("the compute button, then a repaint");
}
