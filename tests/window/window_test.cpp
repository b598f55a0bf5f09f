// SPDX-License-Identifier: MIT
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QWindow>

#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "incremental.h"
#include "label.h"
#include "picking.h"
#include "speedbutton.h"
#include "startup_curve.h"
#include "spinedit.h"
#include "window_fixture.h"

using namespace lumask;
namespace fs = std::filesystem;

using StartUp = WindowTest;

// The expected rectangles are in client coordinates, written as left, top, width, height. The
// drawing area is expected to be hidden: it only supplies a rectangle, and the scene itself is
// painted by the window. Its 400 x 300 at (100, 150) is also where the start-up polygon's corners
// come from.
TEST_F(StartUp, ControlsStandWhereTheLayoutPutsThem) {
    struct Row {
        QWidget* w;
        QRect rect;
        bool visible;
    };
    const Row rows[] = {
        {form->imgDraw, {100, 150, 400, 300}, false}, {form->cmdReset, {45, 20, 36, 36}, true},
        {form->btnEditMode, {125, 80, 23, 22}, true}, {form->btnNewMode, {95, 80, 23, 22}, true},
        {form->cmdLumask, {95, 20, 111, 36}, true},   {form->seNItera, {252, 20, 56, 22}, true},
        {form->chkVertices, {225, 70, 86, 17}, true}, {form->chkPolyline, {225, 50, 86, 17}, true},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.w->geometry(), r.rect) << r.w->objectName().toStdString();
        EXPECT_EQ(r.w->isVisible(), r.visible) << r.w->objectName().toStdString();
    }
    // Labels are checked by position and height only, since their width follows the caption and
    // the font.
    for (TLabel* l : {form->lblInfo1, form->lblInfo2, form->Label1}) EXPECT_EQ(l->height(), 13);
    EXPECT_EQ(form->lblInfo1->pos(), QPoint(345, 20));
    EXPECT_EQ(form->lblInfo2->pos(), QPoint(345, 40));
    EXPECT_EQ(form->Label1->pos(), QPoint(223, 25));
}

TEST_F(StartUp, StateAfterStartUp) {
    EXPECT_EQ(form->windowTitle(), "Lumask2");
    EXPECT_FALSE(form->btnNewMode->Down());
    EXPECT_FALSE(form->btnEditMode->Down());
    EXPECT_TRUE(form->chkVertices->isChecked());
    EXPECT_TRUE(form->chkPolyline->isChecked());
    EXPECT_EQ(form->seNItera->Text(), "3");
    EXPECT_EQ(form->cmdReset->text(), "X");
    EXPECT_EQ(form->cmdLumask->text(), "cmdLumask");
    EXPECT_EQ(form->lblInfo1->text(), "lblInfo1");
    EXPECT_EQ(form->lblInfo2->text(), "lblInfo2");
    EXPECT_EQ(form->Label1->text(), "itera");
    EXPECT_EQ(TSpinEdit::DecimalSeparator(), QChar('.'));
    EXPECT_EQ(CornerCount, 4);
    // Corner 2 is the one diagonally opposite corner 0 at (100, 150): 100 + 400 = 500 and 150 +
    // 300 = 450.
    EXPECT_EQ(Corners[2], (TPoint{500, 450}));
    EXPECT_FALSE(Changed);
    EXPECT_EQ(form->WindowCursor(), crDefault);
    EXPECT_EQ(TfrmMain::ScreenCursor(), crDefault);
    // The first paint has already run when SetUp returns, so the points file must exist by now
    // without any user action.
    EXPECT_EQ(PointsFile(), StartupFile);
    // A pass doubles the number of points, so 4 corners after the 3 default passes give 4 * 2 * 2
    // * 2 = 32.
    EXPECT_EQ(form->memoPoints.Count(), 32);
}

TEST_F(StartUp, TheDecimalSeparatorIsAPointWhateverTheLocaleSays) {
    // As where the user's locale writes decimals with a comma.
    TSpinEdit::SetDecimalSeparator(u',');
    // The separator is shared by all spin edits, and constructing another main window is what sets
    // it back to a point. The object is needed only for that effect.
    const TfrmMain other;
    EXPECT_EQ(TSpinEdit::DecimalSeparator(), QChar('.'));
}

TEST_F(StartUp, FocusStartsOnResetAndEnterPressesIt) {
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    form->cmdReset->setFocus();
    EXPECT_TRUE(form->cmdReset->hasFocus());
    // Cutting the polygon down to one corner first makes the key press observable: CornerCount can
    // return to 4 only if the reset really ran. The same is done again before the Space key.
    SetCorners({{10, 10}});
    QTest::keyClick(form->cmdReset, Qt::Key_Return);
    EXPECT_EQ(CornerCount, 4);
    SetCorners({{10, 10}});
    QTest::keyClick(form->cmdReset, Qt::Key_Space);
    EXPECT_EQ(CornerCount, 4);
}

TEST_F(StartUp, TabAndArrowsFollowTheTabOrder) {
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    form->cmdReset->setFocus();
    auto focused = [] { return QApplication::focusWidget(); };
    // The order starts after cmdReset, which already has the focus, and ends on it again, so the
    // loop also proves that Tab wraps round. The two mode toggles are not Tab stops.
    const QWidget* order[] = {form->cmdLumask, form->seNItera, form->chkVertices, form->chkPolyline, form->cmdReset};
    for (const QWidget* w : order) {
        QTest::keyClick(focused(), Qt::Key_Tab);
        const QWidget* f = focused();
        // The spin edit may pass the focus to an inner widget, so a focused child of the expected
        // control counts as well.
        EXPECT_TRUE(f == w || f->parentWidget() == w) << "focus on " << f->objectName().toStdString();
    }
    // The five Tabs have left the focus on cmdReset. Right and Up then step forward and back
    // between it and cmdLumask, and Left from cmdReset has to wrap to chkPolyline.
    QTest::keyClick(focused(), Qt::Key_Right);
    EXPECT_EQ(focused(), form->cmdLumask);
    QTest::keyClick(focused(), Qt::Key_Up);
    EXPECT_EQ(focused(), form->cmdReset);
    QTest::keyClick(focused(), Qt::Key_Left);
    EXPECT_EQ(focused(), form->chkPolyline) << "from the first back to the last";
    QTest::keyClick(focused(), Qt::Key_Space);
    EXPECT_FALSE(form->chkPolyline->isChecked()) << "Space flips a focused check box";
}

using Scene = WindowTest;

TEST_F(Scene, EdgesCoverTheWholeFrame) {
    // Every frame pixel outside the markers and the red curve is blue: the
    // edges replace the gray frame and the silver grid pixels on it.
    for (int x = 100; x <= 500; ++x)
        for (int y : {150, 450}) {
            // Black is allowed for the corner markers and red for the curve, which is drawn over
            // the edges. A gray or silver pixel here would mean that an edge misses part of the
            // frame, for example its last pixel at x = 500.
            const TColor c = Px(x, y);
            EXPECT_TRUE(c == clBlue || c == clBlack || c == clRed) << x << ", " << y;
        }
    for (int y = 150; y <= 450; ++y)
        for (int x : {100, 500}) {
            const TColor c = Px(x, y);
            EXPECT_TRUE(c == clBlue || c == clBlack || c == clRed) << x << ", " << y;
        }
}

TEST_F(Scene, MarkersAreSixBySixBlackSquares) {
    // Corner 0 at (100, 150): columns 97..102, rows 147..152. The closing
    // edge from corner 3 is drawn after this marker, so its last two pixels
    // above the corner show blue; the corner's own pixel stays black.
    EXPECT_EQ(Map(96, 146, 8, 8),
              "........\n"
              ".######.\n"
              ".######.\n"
              ".######.\n"
              ".######b\n"
              ".###b##.\n"
              ".###b##.\n"
              "....b...\n");
    // A marker reaches from 3 before its corner to 2 after it, so the one at (500, 150) covers
    // columns 497 to 502. Unlike at corner 0, no edge may show over these three.
    for (const TPoint c : {TPoint{500, 150}, TPoint{500, 450}, TPoint{100, 450}})
        for (int y = c.Y - 3; y <= c.Y + 2; ++y)
            for (int x = c.X - 3; x <= c.X + 2; ++x) EXPECT_EQ(Px(x, y), clBlack) << x << ", " << y;
}

TEST_F(Scene, GridDotsSilverWithBlackBelowRight) {
    struct Row {
        int x, y;
        TColor expected;
        const char* guards;
    };
    // A dot is a silver pixel on a multiple of 10 with a black partner one pixel right and below.
    // The partner at (501, 161) therefore belongs to the grid point (500, 160) on the frame, while
    // (511, 161) would belong to (510, 160), which is past the drawing area and must have no dot.
    const Row rows[] = {
        {110, 160, clSilver, "a grid point"},        {111, 161, clBlack, "its black partner"},
        {101, 161, clBlack, "first column's partner falls inside the frame"},
        {111, 151, clBlack, "first row's partner falls inside the frame"},
        {501, 161, clBlack, "last column's partner lies outside the frame"},
        {111, 451, clBlack, "last row's partner lies outside the frame"},
        {115, 160, form->palette().color(QPalette::Window).rgb(), "between grid points"},
        {511, 161, form->palette().color(QPalette::Window).rgb(), "no grid beyond the drawing area"},
    };
    for (const Row& r : rows) EXPECT_EQ(Px(r.x, r.y), r.expected) << r.guards;
}

TEST_F(Scene, WithoutEdgesTheGrayFrameShowsSilverGridPixels) {
    QTest::mouseClick(form->chkPolyline, Qt::LeftButton);
    FlushEvents();
    ASSERT_FALSE(form->chkPolyline->isChecked());
    // With the edges off, the layers beneath them can be read: x = 105 is plain frame, while x =
    // 110 is a grid point, whose silver lies over the gray.
    EXPECT_EQ(Px(105, 150), clGray);
    EXPECT_EQ(Px(110, 150), clSilver);
    EXPECT_EQ(Px(500, 175), clGray);
    EXPECT_EQ(Px(500, 170), clSilver);
    // With the edges on this pixel is blue, because the closing edge crosses the marker there.
    EXPECT_EQ(Px(100, 151), clBlack) << "no closing edge inside corner 0's marker";
}

TEST_F(Scene, OneAndTwoCorners) {
    SetCorners({{200, 200}});
    form->RequestRepaint();
    FlushEvents();
    // The map starts 4 pixels before the corner on both axes, so a blank border on all sides shows
    // that the marker has exactly 6 x 6 pixels and that a lone corner has no edge.
    EXPECT_EQ(Map(196, 196, 8, 8),
              "........\n"
              ".######.\n"
              ".######.\n"
              ".######.\n"
              ".######.\n"
              ".######.\n"
              ".######.\n"
              "........\n");
    // A single corner yields no curve points at all, so the list is emptied rather than left with
    // the start-up curve.
    EXPECT_EQ(form->memoPoints.Count(), 0);

    // Two corners: the segment is drawn back over corner 0's marker.
    SetCorners({{200, 200}, {300, 200}});
    form->RequestRepaint();
    FlushEvents();
    // The edge arrives from the right and stops before x = 200, so the left half of the marker
    // stays black.
    EXPECT_EQ(Px(199, 200), clBlack);
    EXPECT_EQ(Px(201, 200), clBlue) << "the stub of the edge from corner 1";
    EXPECT_EQ(Px(202, 200), clBlue);
    EXPECT_EQ(Px(200, 200), clBlack) << "the end pixel is left out";
}

TEST_F(Scene, GuideLineStartsInsideTheLastCornersMarker) {
    SetCorners({{200, 200}});
    // The guide line is set through the shared state directly, without mouse events, so only its
    // drawing is tested here. It starts on the corner itself and must therefore be drawn after the
    // marker, or its first pixels would be black.
    GuideFrom = {200, 200};
    GuideTo = {210, 200};
    form->RequestRepaint();
    FlushEvents();
    for (int x = 200; x < 210; ++x) EXPECT_EQ(Px(x, 200), clGreen) << x;
    EXPECT_EQ(Px(210, 200), clSilver) << "one pixel short of its end: the grid point shows";
}

TEST_F(Scene, ChildWindowRepaintsDoNotRunThePaint) {
    // ComposedPaints counts the runs of the window's own paint. Comparing it before and after
    // shows whether an update of a child reached that paint, which would also save the points file
    // again.
    const int before = form->ComposedPaints();
    for (QWidget* w : std::initializer_list<QWidget*>{form->cmdReset, form->cmdLumask, form->seNItera,
                                                      form->chkVertices, form->chkPolyline})
        w->update();
    for (QWidget* inner : form->seNItera->findChildren<QWidget*>()) inner->update();  // caret, arrows
    FlushEvents();
    EXPECT_EQ(form->ComposedPaints(), before);
}

// A scene repaint paints the labels and toggles over the new scene where it
// changed under them (the full refresh hands the toolkit all of the scene),
// and never the child windows, which show over it unchanged.
TEST_F(Scene, ASceneRepaintLeavesTheChildWindowsAlone) {
    struct PaintCounter : QObject {
        std::map<QObject*, int> paints;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++paints[watched];
            // Returning false lets the event go on to the widget, so counting does not change what
            // is painted.
            return false;
        }
    } counter;
    // These five are drawn as part of the scene's surface and may need repainting with it, whereas
    // the controls in the next list cover it.
    const std::vector<QWidget*> over{form->lblInfo1, form->lblInfo2, form->Label1, form->btnNewMode,
                                     form->btnEditMode};
    std::vector<QWidget*> childWindows{form->cmdReset, form->cmdLumask, form->seNItera, form->chkVertices,
                                       form->chkPolyline};
    // The spin edit's inner widgets receive paint events of their own, so watching only the outer
    // widget would miss a repaint of them.
    for (QWidget* inner : form->seNItera->findChildren<QWidget*>()) childWindows.push_back(inner);
    for (QWidget* w : over) w->installEventFilter(&counter);
    for (QWidget* w : childWindows) w->installEventFilter(&counter);
    const int before = form->ComposedPaints();
    form->RequestRepaint();
    FlushEvents();
    EXPECT_EQ(form->ComposedPaints(), before + 1);
    // Nothing in the scene has changed, so the incremental refresh finds no difference under these
    // widgets and leaves them alone. The full refresh repaints them, but exactly once.
    for (QWidget* w : over)
        EXPECT_EQ(counter.paints[w], IncrementalRefreshInUse() ? 0 : 1) << w->objectName().toStdString();
    for (QWidget* w : childWindows) EXPECT_EQ(counter.paints[w], 0) << w->objectName().toStdString();
}

TEST_F(Scene, ALabelWhoseTextChangesRepaintsTheWindow) {
    int before = form->ComposedPaints();
    form->lblInfo1->SetCaption("lblInfo1");
    FlushEvents();
    EXPECT_EQ(form->ComposedPaints(), before) << "the same text again changes nothing";
    form->lblInfo1->SetCaption("x: 10, y: 20");
    FlushEvents();
    // The count is only required to grow, because a changed caption may cause more than one paint,
    // for example when the label also changes its size.
    EXPECT_GT(form->ComposedPaints(), before);
}

TEST_F(Scene, TypedOutOfRangePassCountIsUsedUnclamped) {
    form->seNItera->SetText("12");
    form->RequestRepaint();
    FlushEvents();
    // The paint reads the typed text itself, and 4 corners doubled 12 times give 4 * 4096 = 16384
    // points. A clamped value would give fewer.
    EXPECT_EQ(form->memoPoints.Count(), 4 << 12);
}

TEST_F(Scene, ComputeLeavesTheEarlierCurveUntilTheNextPaint) {
    // Changing the text alone repaints nothing, so the 3-pass curve is still in the picture when
    // the button is clicked.
    form->seNItera->SetText("1");
    const int before = form->ComposedPaints();
    QTest::mouseClick(form->cmdLumask, Qt::LeftButton);
    FlushEvents();
    EXPECT_EQ(form->ComposedPaints(), before) << "compute draws onto the picture, it does not repaint";
    EXPECT_EQ(Px(231, 155), clRed) << "a point of the earlier 3-pass curve";
    EXPECT_EQ(Px(150, 187), clRed) << "on the new 1-pass curve, far from the 3-pass one";
    // The point list already holds the new curve, 4 corners doubled once, although the picture
    // still shows both curves.
    EXPECT_EQ(form->memoPoints.Count(), 8);
    form->RequestRepaint();
    FlushEvents();
    // The next paint builds the scene afresh, so only the curve for the current pass count
    // survives.
    EXPECT_NE(Px(231, 155), clRed);
    EXPECT_EQ(Px(150, 187), clRed);
}

// The compute button draws over what the window shows. A paint limited to a
// label's rectangle composes the whole scene but shows only that rectangle,
// so the rest of the window still shows the scene before it.
TEST_F(Scene, ComputeDrawsOverThePictureOnScreen) {
    form->seNItera->SetText("1");
    form->lblInfo1->SetCaption("x: 10, y: 20");  // nothing changed: only the label repaints
    FlushEvents();
    EXPECT_EQ(Px(231, 155), clRed) << "the 3-pass curve stays on screen";
    // The paint for the label composed a scene with the 1-pass curve, but this pixel lies outside
    // the label's rectangle and so was not brought to the screen.
    EXPECT_NE(Px(210, 151), clRed) << "the 1-pass curve is not shown";
    // A third pass count keeps the curves apart: 3 passes are on screen, 1 pass was composed but
    // not shown, and 2 passes are drawn now. If the button drew on the composed scene instead of
    // the shown one, the 1-pass curve would appear.
    form->seNItera->SetText("2");
    QTest::mouseClick(form->cmdLumask, Qt::LeftButton);
    FlushEvents();
    EXPECT_EQ(Px(231, 155), clRed) << "the 3-pass curve";
    EXPECT_EQ(Px(150, 188), clRed) << "the 2-pass curve";
    EXPECT_NE(Px(210, 151), clRed) << "never shown, so not drawn over";
}

// Uncovering part of the window runs the whole paint, the points file
// included, and changes the screen only where it was uncovered.
TEST_F(Scene, UncoveringRunsTheWholePaint) {
    // Without the file from the first paint, its presence afterwards proves that uncovering saved
    // it again.
    std::filesystem::remove(dir / "zzzLumask.txt");
    SetCorners({{200, 200}, {300, 200}, {300, 300}});  // no repaint requested
    const int before = form->ComposedPaints();
    // The region spans 280 to 319 on both axes. It contains the new corner at (300, 300) but
    // neither (198, 198), inside the new marker at (200, 200), nor the old corner at (100, 150).
    QExposeEvent uncovered(QRegion(280, 280, 40, 40));
    QCoreApplication::sendEvent(form->windowHandle(), &uncovered);
    FlushEvents();
    EXPECT_EQ(form->ComposedPaints(), before + 1);
    EXPECT_EQ(PointsFile(), form->memoPoints.Text());
    // Three corners after 3 passes: 3 * 8 = 24. The list describes the new polygon although most
    // of the screen still shows the old one.
    EXPECT_EQ(form->memoPoints.Count(), 24);
    EXPECT_EQ(Px(300, 300), clBlack) << "the new corner, uncovered";
    EXPECT_NE(Px(198, 198), clBlack) << "the old scene elsewhere: no new corner";
    EXPECT_EQ(Px(100, 150), clBlack) << "the old scene elsewhere: the old corner";
}

// Each paint puts only what may have changed on screen; after any sequence
// the screen shows the picture wherever no control stands over it.
TEST_F(Scene, TheScreenShowsThePicture) {
    const auto screenMatches = [&](const char* after) {
        // Pending paints have to be delivered before the comparison, or the screen would be
        // compared in the middle of an update.
        FlushEvents();
        EXPECT_TRUE(ScreenShowsThePicture()) << after;
    };
    screenMatches("at start-up");
    QTest::mouseClick(form->btnEditMode, Qt::LeftButton);
    // The move without a button goes to corner 0, so that the following moves with the left button
    // held drag it. The handler is called directly, which allows positions outside the window.
    form->FormMouseMove(0, 100, 150);
    // The positions take the corner inside the drawing area, outside it and, with x = -40, outside
    // the window, so the changed areas vary in size and may need clipping.
    for (QPoint p : {QPoint(300, 300), QPoint(20, 540), QPoint(580, 100), QPoint(-40, 700)}) {
        form->FormMouseMove(ssLeft, p.x(), p.y());
        screenMatches("a drag step");
    }
    form->lblInfo1->SetCaption("x");  // the label narrows: the picture shows where it stood
    screenMatches("a label narrowed");
    form->seNItera->SetText("1");
    // The button draws onto the picture without composing a new scene, so these pixels have to
    // reach the screen by a path of their own. The drag step after it then has to remove them
    // again.
    QTest::mouseClick(form->cmdLumask, Qt::LeftButton);
    screenMatches("the compute button drew");
    form->FormMouseMove(ssLeft, 250, 250);
    screenMatches("the next drag step");
    QExposeEvent uncovered(QRegion(200, 200, 100, 100));
    QCoreApplication::sendEvent(form->windowHandle(), &uncovered);
    screenMatches("uncovered");
}

TEST_F(Scene, CheckBoxClickRepaintsWithItsNewState) {
    const int before = form->ComposedPaints();
    QTest::mouseClick(form->chkVertices, Qt::LeftButton);
    FlushEvents();
    EXPECT_GT(form->ComposedPaints(), before);
    // The repaint must see the box as already unchecked. If it ran with the state from before the
    // click, the circle would still be there although the paint count had grown.
    EXPECT_NE(Px(275, 152), clRed) << "no circle below the first point";
}

using Errors = WindowTest;

TEST_F(Errors, FailingSaveIsReportedOnceWhileTheSceneUpdates) {
    // The directory "gone" is never created, so creating the file fails while the temporary
    // directory itself stays usable.
    form->PointsFile = {PointsFilePath((dir / "gone").string())};
    const std::string path = (dir / "gone" / "zzzLumask.txt").string();
    SetCorners({{200, 200}, {300, 200}, {300, 300}});
    form->RequestRepaint();
    FlushEvents();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].title, "lumask2");
    EXPECT_EQ(errors[0].text.toStdString(), "Cannot create file \"" + path + "\". No such file or directory.");
    EXPECT_EQ(Px(300, 300), clBlack) << "the new scene is shown";

    form->RequestRepaint();
    FlushEvents();
    EXPECT_EQ(errors.size(), 1u) << "the same failure again is not reported again";

    // A successful save makes the window forget the reported failure, so the same path failing
    // afterwards counts as new and brings the total to 2.
    form->PointsFile = {PointsFilePath(dir.string())};
    form->RequestRepaint();
    FlushEvents();
    form->PointsFile = {PointsFilePath((dir / "gone").string())};
    form->RequestRepaint();
    FlushEvents();
    EXPECT_EQ(errors.size(), 2u) << "reported again after a save succeeded in between";
}

TEST_F(Errors, APaintThatSavesNothingKeepsTheReportedFailure) {
    form->PointsFile = {PointsFilePath((dir / "gone").string())};
    SetCorners({{200, 200}, {300, 200}, {300, 300}});
    form->RequestRepaint();
    FlushEvents();
    ASSERT_EQ(errors.size(), 1u);
    // One corner gives no curve points, so this paint neither saves nor fails. It must not be
    // taken for a success, or the next failing save would open a second box for the same cause.
    SetCorners({{200, 200}});  // a new polygon's first corner: nothing to save
    form->RequestRepaint();
    FlushEvents();
    SetCorners({{200, 200}, {300, 200}});
    form->RequestRepaint();
    FlushEvents();
    EXPECT_EQ(errors.size(), 1u) << "no save succeeded in between";
}

TEST_F(Errors, OtherPaintFailuresKeepThePreviousPicture) {
    // The deep copy keeps the pixels as they are now, independent of later drawing on the window's
    // picture.
    const QImage before = form->Picture().copy();
    // A marker extends to the right of its corner, and nothing can be added to INT32_MAX within 32
    // bits. The paint fails as a whole, so no half-drawn scene may replace the old picture.
    SetCorners({{INT32_MAX, 10}});  // its marker's right edge overflows
    form->RequestRepaint();
    FlushEvents();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text, "Integer overflow.");
    EXPECT_TRUE(form->Picture() == before);
}

// A modal box opened inside the paint would run paints within that paint:
// a paint's failure is reported once the paint is over.
TEST_F(Errors, NoBoxOpensInsideAPaint) {
    form->PointsFile = {PointsFilePath((dir / "gone").string())};
    SetCorners({{200, 200}, {300, 200}, {300, 300}});  // the refresh's save fails
    form->RequestRepaint();
    FlushEvents();
    SetCorners({{INT32_MAX, 10}});  // the scene fails: the marker's right edge overflows
    form->RequestRepaint();
    FlushEvents();
    // The two failures come from different stages, the save and the drawing of the scene. Both
    // must be reported, and both only after their paint has ended.
    ASSERT_EQ(errors.size(), 2u);
    for (const ReportedError& e : errors) EXPECT_FALSE(e.duringPaint) << e.text.toStdString();
}

// What the user sees of a save to each kind of place --points-file may
// name: the file, or the box with the reason.
TEST_F(Errors, EachPlaceOfThePointsFileShowsTheSavesOutcome) {
    // Removing it lets the directory listing at the end prove that no save left anything beside
    // its target.
    fs::remove(dir / PointsFileName);  // the first paint's
    fs::create_directory(dir / "elsewhere");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    const struct {
        fs::path file;
        const char* reason;  // nullptr: saved
    } rows[] = {
        {dir / "elsewhere" / "points.txt", nullptr},
        {dir / "gone" / "points.txt", "No such file or directory"},
        {dir / "fifo", "No such device or address"},  // no reader: the window does not wait for one
        {dir / "elsewhere", "Is a directory"},
    };
    for (const auto& r : rows) {
        // The list is cleared for each row, so the size check below asks for exactly one box per
        // failing place, even though no save succeeds between the three failing rows.
        errors.clear();
        form->PointsFile = {r.file.string()};
        form->RequestRepaint();
        FlushEvents();
        if (!r.reason) {
            EXPECT_TRUE(errors.empty()) << r.file;
            EXPECT_EQ(ReadWholeFile(r.file), StartupFile) << r.file;
            continue;
        }
        ASSERT_EQ(errors.size(), 1u) << r.file;
        EXPECT_EQ(errors[0].text.toStdString(), "Cannot create file \"" + r.file.string() + "\". " + r.reason + ".");
    }
    EXPECT_EQ(DirEntries(dir), (std::vector<std::string>{"elsewhere", "fifo"})) << "nothing made beside";
    // The save must not have replaced the pipe with a regular file of the same name.
    EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
}

using Scrolling = WindowTest;

TEST_F(Scrolling, ASmallWindowScrollsItsControlsButNotTheCorners) {
    form->resize(300, 90);
    FlushEvents();
    QScrollBar* h = form->findChild<QScrollBar*>();
    ASSERT_NE(h, nullptr);
    const auto bars = form->findChildren<QScrollBar*>();
    int shown = 0;
    for (QScrollBar* b : bars) shown += b->isVisible();
    EXPECT_EQ(shown, 2);
    // Only the horizontal bar is moved, so x positions drop by 50 and y positions stay: cmdReset
    // goes from 45 to -5 and the drawing area from 100 to 50.
    for (QScrollBar* b : bars)
        if (b->orientation() == Qt::Horizontal) b->setValue(50);
    FlushEvents();
    EXPECT_EQ(form->cmdReset->pos(), QPoint(-5, 20));
    EXPECT_EQ(form->imgDraw->pos(), QPoint(50, 150));
    EXPECT_TRUE(ScreenShowsThePicture()) << "where the controls stood before the scrolling";
    // Corners are kept in client coordinates and do not scroll. Only a reset reads the drawing
    // area's position again.
    EXPECT_EQ(Corners[0], (TPoint{100, 150}));
    form->cmdResetClick();
    EXPECT_EQ(Corners[0], (TPoint{50, 150})) << "a reset follows the moved drawing area";
    // Once the controls fit again the bars disappear and the scroll offset has to return to 0, or
    // cmdReset would stay out of reach at x = -5.
    form->resize(596, 575);
    FlushEvents();
    for (QScrollBar* b : bars) EXPECT_FALSE(b->isVisible());
    EXPECT_EQ(form->cmdReset->pos(), QPoint(45, 20));
}

// Scrolled by a distance off the grid, the drawing area's dots still lie on
// the multiples of 10 that the corners snap to, from the first one inside
// the area.
TEST_F(Scrolling, GridDotsStayOnTheGridWhenTheAreaIsScrolledOffIt) {
    form->resize(330, 575);
    FlushEvents();
    QScrollBar* h = nullptr;
    for (QScrollBar* b : form->findChildren<QScrollBar*>())
        if (b->orientation() == Qt::Horizontal) h = b;
    ASSERT_TRUE(h && h->isVisible());
    h->setValue(37);
    FlushEvents();
    // 100 - 37 = 63. The check also confirms that the bar could really scroll that far, since a
    // value above its maximum would have been cut. The first multiple of 10 from 63 on is 70,
    // which the first row expects.
    ASSERT_EQ(form->imgDraw->x(), 63);
    const TColor window = form->palette().color(QPalette::Window).rgb();
    const struct {
        int x, y;
        TColor expected;
        const char* guards;
    } rows[] = {
        {70, 160, clSilver, "the first multiple of 10 inside the area"},
        {71, 161, clBlack, "its black partner"},
        {90, 440, clSilver, "further on"},
        {63, 160, window, "the area's left edge, off the grid"},
        {67, 160, window, "between grid points"},
    };
    for (const auto& r : rows) EXPECT_EQ(Px(r.x, r.y), r.expected) << r.guards;
}

// A scrolled control must not show through the square where the bars meet.
TEST_F(Scrolling, TheCornerBetweenTheBarsHasTheWindowColour) {
    form->resize(300, 90);
    FlushEvents();
    const int thick = form->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QImage shot = form->grab().toImage();
    const QRgb window = form->palette().color(QPalette::Window).rgb();
    // Differing pixels are counted rather than checked one by one, so a failure gives one figure
    // for the whole square.
    int other = 0;
    for (int y = form->height() - thick; y < form->height(); ++y)
        for (int x = form->width() - thick; x < form->width(); ++x) other += shot.pixel(x, y) != window;
    EXPECT_EQ(other, 0) << "pixels of the " << thick << "x" << thick << " corner";
}

// A window smaller than the extent of its visible controls shows a bar for
// each direction it lacks, across the whole side but the other bar's
// corner, and scrolls exactly as far as the controls reach beyond what it
// shows. (The extent depends on the font: the status labels end it on the
// right, the toggles below, 379 x 102 at the design's font.)
TEST_F(Scrolling, BarsShowWhereTheControlsDoNotFitAndScrollJustToTheirEdge) {
    QRect controls;
    // Only direct children have geometry in the window's coordinates. Hidden ones are left out,
    // which matters for the drawing area: it reaches to 500 x 450 and would otherwise decide the
    // extent.
    for (QWidget* w : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isVisibleTo(form)) controls |= w->geometry();
    // QRect::right() and bottom() name the last column and row inside the rectangle, so 1 is added
    // to get a size.
    const int right = controls.right() + 1, bottom = controls.bottom() + 1;
    const int thick = form->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    struct Row {
        QSize size;
        bool horizontal, vertical;
        const char* guards;
    };
    // The fourth and fifth rows mark the limit at which one bar causes the other. A horizontal bar
    // takes its thickness from the height: with bottom + thick exactly bottom rows remain, and
    // with one less the last row is hidden, so a vertical bar must appear too.
    const Row rows[] = {
        {{right, bottom}, false, false, "the controls' extent exactly: no bar"},
        {{right - 1, bottom + 200}, true, false, "one column short"},
        {{right + 100, bottom - 1}, false, true, "one row short"},
        {{right - 1, bottom + thick}, true, false, "room below the controls for the bar"},
        {{right - 1, bottom + thick - 1}, true, true, "the bar takes the controls' last row"},
        {{right - 80, bottom - 12}, true, true, "short both ways"},
    };
    QScrollBar *h = nullptr, *v = nullptr;
    for (QScrollBar* b : form->findChildren<QScrollBar*>()) (b->orientation() == Qt::Horizontal ? h : v) = b;
    ASSERT_TRUE(h && v);
    for (const Row& r : rows) {
        form->resize(r.size);
        FlushEvents();
        EXPECT_EQ(h->isVisible(), r.horizontal) << r.guards;
        EXPECT_EQ(v->isVisible(), r.vertical) << r.guards;
        // A bar shortens the shown area in the other direction. For an extent of 379 x 102 and
        // bars 16 thick, the last row's window of 299 x 90 shows 283 x 74, so the maxima are 379 -
        // 283 = 96 and 102 - 74 = 28.
        const int shownW = r.size.width() - (r.vertical ? thick : 0);
        const int shownH = r.size.height() - (r.horizontal ? thick : 0);
        if (r.horizontal) {
            EXPECT_EQ(h->geometry(), QRect(0, r.size.height() - thick, shownW, thick)) << r.guards;
            EXPECT_EQ(h->maximum(), right - shownW) << r.guards;
        }
        if (r.vertical) {
            EXPECT_EQ(v->geometry(), QRect(r.size.width() - thick, 0, thick, shownH)) << r.guards;
            EXPECT_EQ(v->maximum(), bottom - shownH) << r.guards;
        }
    }
}

using Cursors = WindowTest;

TEST_F(Cursors, ScreenCursorOverridesAndWindowCursorReachesLabelsAndToggles) {
    TfrmMain::SetScreenCursor(crCross);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::CrossCursor);
    // Qt keeps override cursors on a stack. Setting the same one twice must not push a second
    // entry, or the single crDefault that follows would leave one behind.
    TfrmMain::SetScreenCursor(crCross);
    TfrmMain::SetScreenCursor(crDefault);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "kept at most one deep";

    form->SetWindowCursor(crSizeAll);
    EXPECT_EQ(form->cursor().shape(), Qt::SizeAllCursor);
    // Labels and toggles follow the window's cursor, since they appear as part of the drawing
    // surface, while the push button and the check box keep the arrow.
    EXPECT_EQ(form->lblInfo1->cursor().shape(), Qt::SizeAllCursor);
    EXPECT_EQ(form->btnNewMode->cursor().shape(), Qt::SizeAllCursor);
    EXPECT_EQ(form->cmdReset->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(form->chkVertices->cursor().shape(), Qt::ArrowCursor);
    form->SetWindowCursor(crDefault);
    EXPECT_EQ(form->cursor().shape(), Qt::ArrowCursor);
}
