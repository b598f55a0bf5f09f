// SPDX-License-Identifier: MIT
#include <QMouseEvent>
#include <QPushButton>

#include <functional>
#include <string>

#include "label.h"
#include "picking.h"
#include "speedbutton.h"
#include "window_fixture.h"

using namespace lumask;

namespace {

// Drives the window through its idle, new-polygon and edit modes and checks what each mouse event
// does to the polygon, guide, labels, toggles and cursors. The table test compares whole states:
// it enters a mode, snapshots it, edits the snapshot into the expected result, fires the event and
// snapshots again. The later tests mostly send events through Qt, so they also cover snapping,
// mouse capture and which control receives an event. Corners, guide, active corner and the changed
// flag are globals shared with the form, which the fixture clears around each test.
enum class Mode { Idle, NewPolygon, Edit };

// Everything a mode step can change, for comparing whole states.
struct Snapshot {
    // Holds the live corners as text, so array entries beyond CornerCount take no part in the
    // comparison.
    std::string corners;
    TPoint guideFrom, guideTo;
    int32_t activeCorner;
    bool changed;
    std::string info1, info2;
    bool newDown, editDown;
    // Two separate settings: the window cursor belongs to the form, while the screen cursor
    // overrides it for the whole application. A mode can leave one behind while it resets the
    // other, so both are recorded.
    TCursor windowCursor, screenCursor;

    // Memberwise, so a field added to the struct is compared in every table row at once. Take must
    // then fill it and Describe print it, or a mismatch would show two equal-looking texts.
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

// Spells out the whole state for the failure message, because EXPECT_TRUE on a comparison prints
// neither operand.
std::string Describe(const Snapshot& s) {
    auto pt = [](TPoint p) { return "(" + std::to_string(p.X) + "," + std::to_string(p.Y) + ")"; };
    return "corners " + s.corners + " guide " + pt(s.guideFrom) + "-" + pt(s.guideTo) + " active " +
           std::to_string(s.activeCorner) + (s.changed ? " changed" : " unchanged") + " [" + s.info1 + "] [" +
           s.info2 + "]" + (s.newDown ? " n-down" : "") + (s.editDown ? " e-down" : "") + " window " +
           std::to_string(s.windowCursor) + " screen " + std::to_string(s.screenCursor);
}

// Joins the first CornerCount corners without separators, as in "(150,200)(400,180)". An empty
// polygon gives an empty string, which is what the rows that begin a polygon expect.
std::string CornerList() {
    std::string s;
    for (int i = 0; i < CornerCount; ++i) s += "(" + std::to_string(Corners[i].X) + "," + std::to_string(Corners[i].Y) + ")";
    return s;
}

// Adds state capture, mode entry and short event helpers to the window fixture. Move and Up call
// the form's handlers directly, whereas Click goes through Qt to the toggle.
class Modes : public WindowTest {
public:  // the state table's events reach these through the fixture
    // The values must stand in the order of Snapshot's fields: the guide's two ends share a type,
    // as do the toggles and the labels, so a swap would compile. Label texts are copied, so a
    // later event can't alter a snapshot already taken.
    Snapshot Take() const {
        return {CornerList(), GuideFrom, GuideTo, ActiveCorner, Changed, form->lblInfo1->text().toStdString(),
                form->lblInfo2->text().toStdString(), form->btnNewMode->Down(), form->btnEditMode->Down(),
                form->WindowCursor(), TfrmMain::ScreenCursor()};
    }

    // A mode as a user reaches it, with a known polygon and guide.
    void Enter(Mode mode) {
        // All three corners lie on the grid of 10, so any coordinate off it, or any fourth corner,
        // comes from the event.
        SetCorners({{200, 200}, {300, 200}, {300, 300}});
        // Neither end is on the grid or at the origin, so both a guide that is moved and one that
        // is cleared differ from this.
        GuideFrom = {1, 2};
        GuideTo = {3, 4};
        // Lies beyond the three corners and also differs from 3, the value a pick that finds
        // nothing stores. A row can thus tell "not picked" (still 7) from "picked none" (3).
        ActiveCorner = 7;
        Changed = false;
        if (mode == Mode::NewPolygon) {
            // Puts the toggle down without a click, since a click would run its handler, empty the
            // polygon just set and raise Changed. The cross-hair which that handler would have set
            // must therefore be set by hand.
            form->btnNewMode->SetDown(true);
            TfrmMain::SetScreenCursor(crCross);
        }
        // No cursor is set here: in edit mode the window cursor changes when a free move picks a
        // corner or misses.
        if (mode == Mode::Edit) form->btnEditMode->SetDown(true);
    }

    void Click(TSpeedButton* toggle) { QTest::mouseClick(toggle, Qt::LeftButton); }

    // The shift argument carries held buttons as well as modifier keys, so 0 stands for a free
    // move.
    void Move(TShiftState shift, int x, int y) { form->FormMouseMove(shift, x, y); }
    void Up(TMouseButton b, int x, int y) { form->FormMouseUp(b, 0, x, y); }
};

}  // namespace

// Each row runs one event, or a short sequence, in one mode. A side effect that its expectation
// leaves out fails the row, which is how the "only shows the position" rows prove that nothing
// else moved.
TEST_F(Modes, StateTable) {
    using B = TMouseButton;
    struct Row {
        const char* name;
        Mode mode;
        // May prepare more state before the event itself, such as ActiveCorner = 2. The expected
        // snapshot is taken earlier, so expect has to repeat such a change even where the event
        // leaves it alone.
        std::function<void(Modes&)> event;
        std::function<void(Snapshot&)> expect;  // applied to the state before the event
    };
    // The events' usual position (237, 184) snapped to the grid: 237 becomes 230 and 184 becomes
    // 180.
    const auto pos = [](Snapshot& s) { s.info1 = "x: 230, y: 180"; };
    // The numbers follow from Enter's polygon. The guide's label gives the snapped position minus
    // the last corner: 230 - 300 = -70 and 180 - 300 = -120. A hover at (305, 196) shows as (300,
    // 190), yet picks corner 1 at (300, 200), so picking tolerates some distance. A miss stores 3,
    // the number of corners.
    const Row rows[] = {
        {"idle: a move only shows the position", Mode::Idle, [](Modes& t) { t.Move(0, 237, 184); }, pos},
        {"idle: a move with buttons held only shows it", Mode::Idle, [](Modes& t) { t.Move(ssLeft | ssRight, 237, 184); }, pos},
        {"idle: a left release appends nothing", Mode::Idle, [](Modes& t) { t.Up(B::mbLeft, 237, 184); }, pos},
        {"idle: a right release ends nothing", Mode::Idle, [](Modes& t) { t.Up(B::mbRight, 237, 184); }, pos},
        {"idle: n click begins a polygon", Mode::Idle, [](Modes& t) { t.Click(t.form->btnNewMode); },
         [](Snapshot& s) { s.corners = ""; s.newDown = true; s.screenCursor = crCross; s.changed = true; }},
        {"idle: e click only puts e down", Mode::Idle, [](Modes& t) { t.Click(t.form->btnEditMode); },
         [](Snapshot& s) { s.editDown = true; }},
        {"new: a free move runs the guide from the last corner", Mode::NewPolygon,
         [](Modes& t) { t.Move(0, 237, 184); },
         [&](Snapshot& s) { pos(s); s.guideFrom = {300, 300}; s.guideTo = {230, 180}; s.info2 = "dX: -70, dY: -120"; s.changed = true; }},
        {"new: a move with the left button held moves no guide", Mode::NewPolygon,
         [](Modes& t) { t.Move(ssLeft, 237, 184); }, pos},
        {"new: a move with Shift held moves no guide", Mode::NewPolygon, [](Modes& t) { t.Move(ssShift, 237, 184); }, pos},
        {"new: a left release appends the snapped position", Mode::NewPolygon,
         [](Modes& t) { t.Up(B::mbLeft, 237, 184); },
         [&](Snapshot& s) { pos(s); s.corners += "(230,180)"; s.changed = true; }},
        {"new: a right release ends the mode, keeping the corners", Mode::NewPolygon,
         [](Modes& t) { t.Up(B::mbRight, 237, 184); },
         [&](Snapshot& s) { pos(s); s.guideFrom = {}; s.guideTo = {}; s.newDown = false; s.screenCursor = crDefault; s.changed = true; }},
        {"new: a middle release only shows the position", Mode::NewPolygon, [](Modes& t) { t.Up(B::mbMiddle, 237, 184); }, pos},
        {"new: n click ends the mode", Mode::NewPolygon, [](Modes& t) { t.Click(t.form->btnNewMode); },
         [](Snapshot& s) { s.guideFrom = {}; s.guideTo = {}; s.newDown = false; s.screenCursor = crDefault; s.changed = true; }},
        {"new: e click switches to edit mode, the cross-hair and guide stay", Mode::NewPolygon,
         [](Modes& t) { t.Click(t.form->btnEditMode); },
         [](Snapshot& s) { s.newDown = false; s.editDown = true; }},
        {"edit: a free move over a corner picks it", Mode::Edit, [](Modes& t) { t.Move(0, 305, 196); },
         [](Snapshot& s) { s.info1 = "x: 300, y: 190"; s.activeCorner = 1; s.info2 = "aCorner: 1"; s.windowCursor = crSizeAll; }},
        {"edit: a free move over no corner picks none", Mode::Edit, [](Modes& t) { t.Move(0, 237, 184); },
         [&](Snapshot& s) { pos(s); s.activeCorner = 3; s.info2 = "aCorner: 3"; s.windowCursor = crDefault; }},
        {"edit: a left drag moves the picked corner", Mode::Edit,
         [](Modes& t) { ActiveCorner = 2; t.Move(ssLeft, 237, 184); },
         [&](Snapshot& s) { pos(s); s.activeCorner = 2; s.info2 = "bCorner: 2"; s.corners = "(200,200)(300,200)(230,180)"; s.changed = true; }},
        {"edit: a drag without a picked corner moves nothing", Mode::Edit, [](Modes& t) { t.Move(ssLeft, 237, 184); },
         [&](Snapshot& s) { pos(s); s.info2 = "bCorner: 7"; }},
        {"edit: Ctrl with the left button neither picks nor drags", Mode::Edit,
         [](Modes& t) { ActiveCorner = 0; t.Move(ssLeft | ssCtrl, 237, 184); }, [&](Snapshot& s) { pos(s); s.activeCorner = 0; }},
        {"edit: Alt alone does not pick", Mode::Edit, [](Modes& t) { t.Move(ssAlt, 305, 196); },
         [](Snapshot& s) { s.info1 = "x: 300, y: 190"; }},
        {"edit: left and middle releases only show the position", Mode::Edit,
         [](Modes& t) { t.Up(B::mbLeft, 237, 184); t.Up(B::mbMiddle, 237, 184); }, pos},
        {"edit: a right release ends the mode", Mode::Edit,
         [](Modes& t) { t.form->SetWindowCursor(crSizeAll); t.Up(B::mbRight, 237, 184); },
         [&](Snapshot& s) { pos(s); s.editDown = false; s.windowCursor = crDefault; s.changed = true; }},
        {"edit: n click begins a polygon, the window cursor stays", Mode::Edit,
         [](Modes& t) { t.form->SetWindowCursor(crSizeAll); t.Click(t.form->btnNewMode); },
         [](Snapshot& s) { s.corners = ""; s.newDown = true; s.editDown = false; s.screenCursor = crCross; s.windowCursor = crSizeAll; s.changed = true; }},
        {"edit: e click ends the mode, the window cursor stays", Mode::Edit,
         [](Modes& t) { t.form->SetWindowCursor(crSizeAll); t.Click(t.form->btnEditMode); },
         [](Snapshot& s) { s.editDown = false; s.windowCursor = crSizeAll; }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Gives each row a new window and cleared globals. The framework has already run SetUp
        // once, so the first pass discards that window, and the last one is left for the
        // framework's own TearDown.
        TearDown();
        SetUp();
        Enter(r.mode);
        // Must follow Enter and precede the event, because expect only edits the fields that are
        // to change and the rest has to be the state before it.
        Snapshot expected = Take();
        r.expect(expected);
        r.event(*this);
        const Snapshot actual = Take();
        // A non-fatal check, so the remaining rows still run after a mismatch. The trace above
        // names the row.
        EXPECT_TRUE(actual == expected) << "\n  got      " << Describe(actual) << "\n  expected " << Describe(expected);
    }
}

// The coordinate -7 gives 0, not -10: snapping drops the remainder as integer division does,
// instead of going down to the next lower multiple.
TEST_F(Modes, ReleaseOutsideTheWindowSnapsTowardZero) {
    Click(form->btnNewMode);
    // The press inside makes the window hold the mouse. Without it the release at (-7, 13) would
    // not be the window's.
    SendMouse(QEvent::MouseButtonPress, {150, 200}, Qt::LeftButton, Qt::LeftButton);
    SendMouse(QEvent::MouseButtonRelease, {-7, 13}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(CornerList(), "(0,10)");
    EXPECT_EQ(form->lblInfo1->text(), "x: 0, y: 10");
}

// Between two pixels (a scale factor of 2 puts device pixel 219 at 109.5)
// the pointer is in the pixel to the upper left: positions are floored, not
// rounded, before they are snapped, for moves and releases, inside the
// window and outside it.
TEST_F(Modes, APositionIsThePixelUnderThePointer) {
    struct Row {
        const char* what;
        QPointF release;
        TPoint corner;
    };
    // In each row rounding would give another cell for at least one coordinate: 109.5 floors to
    // 109 and snaps to 100, but would round to 110. For negative values the two steps differ in
    // direction: -9.3 floors to -10, which is already on the grid, whereas -9 would snap to 0.
    const Row rows[] = {
        {"the last device pixel of a cell at scale 2", {109.5, 159.5}, {100, 150}},
        {"just below the next cell", {119.99, 169.01}, {110, 160}},
        {"left of and above the window", {-9.3, -19.5}, {-10, -20}},
        {"beyond its right and bottom edge", {739.5, 629.75}, {730, 620}},
    };
    Click(form->btnNewMode);
    for (const Row& r : rows) {
        SendMouse(QEvent::MouseButtonPress, {300, 300}, Qt::LeftButton, Qt::LeftButton);
        SendMouse(QEvent::MouseMove, r.release, Qt::NoButton, Qt::LeftButton);
        SendMouse(QEvent::MouseButtonRelease, r.release, Qt::LeftButton, Qt::NoButton);
        // The rows append to one polygon, so the row's own corner is the last one.
        EXPECT_EQ(Corners[CornerCount - 1], r.corner) << r.what;
    }
    // With no button held the guide runs from the last corner, so its end shows how a plain move
    // is floored: 219.5 to 219 to 210.
    SendMouse(QEvent::MouseMove, {219.5, 309.5}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(GuideTo, (TPoint{210, 300})) << "a move without a button";
    EXPECT_EQ(form->lblInfo1->text(), "x: 210, y: 300");
}

// The toolkit's own copies of an event handed to a parent must not count
// twice, but two events from the window system are two events, however
// alike.
TEST_F(Modes, TwoEventsWithEqualContentAreTwoEvents) {
    Click(form->btnNewMode);
    for (int i = 0; i < 2; ++i) {
        // Passes the stamp without advancing it, so both rounds carry the same time as well as the
        // same position and buttons. Dropping repeats by comparing content or time would lose the
        // second corner.
        SendMouseAt(stamp, QEvent::MouseButtonPress, {250, 250}, Qt::LeftButton, Qt::LeftButton);
        SendMouseAt(stamp, QEvent::MouseButtonRelease, {250, 250}, Qt::LeftButton, Qt::NoButton);
    }
    EXPECT_EQ(CornerList(), "(250,250)(250,250)");
    // Over a push button, which hands the moves it ignores to the window.
    Click(form->btnEditMode);
    // A child's geometry is in its parent's coordinates, which are the client coordinates
    // SendMouse takes.
    const QPoint button = form->cmdLumask->geometry().center();
    SendMouse(QEvent::MouseMove, button, Qt::NoButton, Qt::NoButton);
    // The text is left from the two releases. If the move handed up by the button counted, it
    // would show a position over that button.
    EXPECT_EQ(form->lblInfo1->text(), "x: 250, y: 250") << "a move over a control is not the window's";
}

TEST_F(Modes, ADragGoesOnOutsideTheWindow) {
    Click(form->btnEditMode);
    // Hovering picks the corner that the later drag moves: (102, 153) is close to the first
    // start-up corner at (100, 150).
    SendMouse(QEvent::MouseMove, {102, 153}, Qt::NoButton, Qt::NoButton);
    ASSERT_EQ(ActiveCorner, 0);
    SendMouse(QEvent::MouseButtonPress, {102, 153}, Qt::LeftButton, Qt::LeftButton);
    // Outside the window the corner still follows, snapped toward zero: -25 gives -20 and -33
    // gives -30.
    SendMouse(QEvent::MouseMove, {-25, -33}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(Corners[0], (TPoint{-20, -30}));
    // Beyond the right and bottom edges the position isn't clamped to the window or the drawing
    // area.
    SendMouse(QEvent::MouseMove, {700, 900}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(Corners[0], (TPoint{700, 900}));
    EXPECT_EQ(form->lblInfo2->text(), "bCorner: 0");
}

TEST_F(Modes, ModifierKeysOfRealEventsCount) {
    Click(form->btnEditMode);
    // The modifier has to travel from the Qt event into the handler's shift state. The label keeps
    // its start-up caption because a move with Shift held picks nothing.
    SendMouse(QEvent::MouseMove, {102, 153}, Qt::NoButton, Qt::NoButton, Qt::ShiftModifier);
    EXPECT_EQ(form->lblInfo2->text(), "lblInfo2") << "Shift held: no hover";
    Click(form->btnNewMode);
    SendMouse(QEvent::MouseButtonPress, {150, 200}, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
    SendMouse(QEvent::MouseButtonRelease, {150, 200}, Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
    EXPECT_EQ(CornerList(), "(150,200)") << "a modifier does not stop the append";
}

// Ending the mode by right release needs a release on the window's own surface, so the toggle
// staying down shows that a control kept the event.
TEST_F(Modes, OnlyTheFreeSurfaceTakesRightReleases) {
    Click(form->btnNewMode);
    // Over a label, a toggle or a push button the release is that control's.
    for (QWidget* w : std::initializer_list<QWidget*>{form->lblInfo1, form->btnEditMode, form->cmdReset}) {
        const QPoint inside = w->geometry().center();
        SendMouse(QEvent::MouseButtonPress, inside, Qt::RightButton, Qt::RightButton);
        SendMouse(QEvent::MouseButtonRelease, inside, Qt::RightButton, Qt::NoButton);
        // Checked on each pass, since a mode ended over the first control would leave nothing for
        // the others to prove.
        EXPECT_TRUE(form->btnNewMode->Down()) << w->objectName().toStdString();
    }
    // Pressed over the reset button, released over the drawing area: Qt gives
    // the release to the button, but the right button captures nothing.
    SendMouse(QEvent::MouseButtonPress, form->cmdReset->geometry().center(), Qt::RightButton, Qt::RightButton);
    SendMouse(QEvent::MouseButtonRelease, {250, 250}, Qt::RightButton, Qt::NoButton);
    EXPECT_FALSE(form->btnNewMode->Down());
    EXPECT_EQ(form->lblInfo1->text(), "x: 250, y: 250");
}

// The left button does capture: the push button pressed first also gets the move and the release
// over the drawing area. The window therefore appends no corner and its position label keeps the
// start-up caption.
TEST_F(Modes, ALeftPressOverAControlIsThatControls) {
    Click(form->btnNewMode);
    SendMouse(QEvent::MouseButtonPress, form->cmdLumask->geometry().center(), Qt::LeftButton, Qt::LeftButton);
    SendMouse(QEvent::MouseMove, {250, 250}, Qt::NoButton, Qt::LeftButton);
    SendMouse(QEvent::MouseButtonRelease, {250, 250}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(CornerCount, 0);
    EXPECT_EQ(form->lblInfo1->text(), "lblInfo1");
}

TEST_F(Modes, RightPressOnTheWindowReleasedOutsideEndsNothing) {
    Click(form->btnNewMode);
    // Puts a known position in the label, so that a later move or release reaching the window
    // would show as a changed text.
    SendMouse(QEvent::MouseMove, {250, 250}, Qt::NoButton, Qt::NoButton);
    SendMouse(QEvent::MouseButtonPress, {250, 250}, Qt::RightButton, Qt::RightButton);
    SendMouse(QEvent::MouseMove, {-50, 250}, Qt::NoButton, Qt::RightButton);
    SendMouse(QEvent::MouseButtonRelease, {-50, 250}, Qt::RightButton, Qt::NoButton);
    EXPECT_TRUE(form->btnNewMode->Down());
    EXPECT_EQ(form->lblInfo1->text(), "x: 250, y: 250") << "no move or release outside reaches the window";
}

TEST_F(Modes, DoubleClickAppendsTwoCorners) {
    Click(form->btnNewMode);
    // Two clicks a millisecond apart: the toolkit makes the second press a
    // double click.
    const QPoint p(155, 205);
    // Corners are appended on release, so it doesn't matter that the second press arrives as a
    // double click. Equal neighbours are kept: both releases snap (155, 205) to (150, 200).
    SendMouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    SendMouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    SendMouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    SendMouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(CornerList(), "(150,200)(150,200)");
}

// With no corners the "none" value equals the count, 0, which is also the index of a first corner.
// A drag must therefore compare the index with the count before it writes.
TEST_F(Modes, EmptyPolygonInEditMode) {
    Click(form->btnNewMode);
    Click(form->btnEditMode);
    ASSERT_EQ(CornerCount, 0);
    form->FormMouseMove(0, 100, 150);
    EXPECT_EQ(form->lblInfo2->text(), "aCorner: 0");
    EXPECT_EQ(form->WindowCursor(), crDefault);
    EXPECT_EQ(TfrmMain::ScreenCursor(), crCross) << "the e click kept the cross-hair";
    form->FormMouseMove(ssLeft, 200, 200);
    EXPECT_EQ(CornerCount, 0);
}

// The guide needs a last corner to start from, so a free move in an empty polygon leaves both it
// and its label untouched.
TEST_F(Modes, NewPolygonModeEmptiesAtOnceAndTheGuideWaitsForACorner) {
    Click(form->btnNewMode);
    EXPECT_EQ(CornerCount, 0);
    form->FormMouseMove(0, 250, 250);
    EXPECT_EQ(GuideTo, TPoint{});
    EXPECT_EQ(form->lblInfo2->text(), "lblInfo2");
    form->FormMouseUp(TMouseButton::mbLeft, 0, 250, 250);
    form->FormMouseMove(ssLeft, 300, 300);
    EXPECT_EQ(GuideTo, TPoint{}) << "a held button moves no guide";
    form->FormMouseMove(0, 300, 300);
    EXPECT_EQ(GuideFrom, (TPoint{250, 250}));
    EXPECT_EQ(GuideTo, (TPoint{300, 300}));
}

TEST_F(Modes, AfterAResetOnlyChangesRepaint) {
    Click(form->btnEditMode);
    form->cmdResetClick();
    FlushEvents();
    ASSERT_FALSE(Changed);
    // Brings the labels to the position's text first. Their change of caption repaints the window,
    // which would otherwise be counted below.
    form->FormMouseMove(0, 250, 250);
    FlushEvents();
    const int before = form->ComposedPaints();
    // Snaps to (250, 250) again, so both captions are set to the text they already have.
    form->FormMouseMove(0, 251, 252);  // same cell: no label changes
    form->FormMouseUp(TMouseButton::mbMiddle, 0, 251, 252);
    FlushEvents();
    EXPECT_EQ(form->ComposedPaints(), before);

    // Leaves edit mode without running the toggle's handler. The reset that follows refills the
    // polygon but keeps the new-polygon mode, so the guide has a corner to start from.
    form->btnEditMode->SetDown(false);
    Click(form->btnNewMode);
    form->cmdResetClick();
    FlushEvents();
    ASSERT_EQ(CornerCount, 4);
    const int atReset = form->ComposedPaints();
    form->FormMouseMove(0, 251, 252);
    FlushEvents();
    EXPECT_TRUE(Changed) << "the guide moved from the fourth corner";
    EXPECT_GT(form->ComposedPaints(), atReset);
    form->FormMouseUp(TMouseButton::mbLeft, 0, 251, 252);
    EXPECT_EQ(CornerCount, 5) << "the next corner follows the frame's four";
}

TEST_F(Modes, EditsRewriteThePointsFile) {
    Click(form->btnNewMode);
    for (QPoint p : {QPoint(152, 203), QPoint(407, 188), QPoint(433, 391)}) {
        // Moves first, as a real pointer would, so the guide is live when each click appends its
        // corner.
        QTest::mouseMove(form->windowHandle(), p);
        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, p);
    }
    QTest::mouseClick(form->windowHandle(), Qt::RightButton, {}, QPoint(300, 300));
    FlushEvents();
    EXPECT_EQ(CornerList(), "(150,200)(400,180)(430,390)");
    // Each pass doubles the number of points: three corners at the start-up count of 3 passes give
    // 3 * 2 * 2 * 2 = 24 lines.
    EXPECT_EQ(form->memoPoints.Count(), 24);
    EXPECT_EQ(PointsFile(), form->memoPoints.Text());
}
