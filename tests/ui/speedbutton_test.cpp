// SPDX-License-Identifier: MIT
#include "speedbutton.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include "counting_widget.h"

using lumask::TSpeedButton;

namespace {

// Sends one mouse event to a toggle as the press's implicit grab would: to
// the toggle, wherever the pointer is; pos is in window coordinates.
void Send(QWidget* target, QEvent::Type type, QPoint windowPos, Qt::MouseButton button,
          Qt::MouseButtons held) {
    // The result may lie outside the target, which is how a toggle learns that the pointer has
    // left it: window position (5, 5) is (-90, -15) to the toggle placed at (95, 20).
    const QPoint local = target->mapFrom(target->window(), windowPos);
    QMouseEvent event(type, local, target->mapToGlobal(local), button, held, Qt::NoModifier);
    // Delivered at once and straight to the target. A mouse event the target ignores still travels
    // on to its parent, which is what the window's event count relies on.
    QApplication::sendEvent(target, &event);
}

// The two mode toggles, n and e, in one group on one window; every click
// handler call is logged with the state it saw ("n+" = n's handler saw n down).
class ToggleGroup : public testing::Test {
protected:
    // The toggles cover x 95 to 117 and 125 to 147, with a gap between them. They are made before
    // the window is shown, so they appear with it.
    void SetUp() override {
        window.resize(200, 100);
        n = MakeToggle("n", 95);
        e = MakeToggle("e", 125);
        window.show();
    }

    TSpeedButton* MakeToggle(const char* caption, int left) {
        // The window owns the toggle and is also half of what makes the group: toggles work
        // together when they share both parent and group index.
        auto* toggle = new TSpeedButton(QString::fromLatin1(caption), &window);
        toggle->setGeometry(left, 20, 23, 22);
        toggle->SetGroupIndex(1);
        toggle->SetAllowAllUp(true);
        QObject::connect(toggle, &TSpeedButton::Clicked, [this, toggle] {
            // Down() is read while the handler runs, so the log shows the state the handler saw
            // and not the one the click ended in.
            log << toggle->Caption() + (toggle->Down() ? "+" : "-");
        });
        return toggle;
    }

    // The geometry is relative to the parent, which for a toggle is the window itself, so this is
    // already the window position that Send expects.
    QPoint Centre(QWidget* w) const { return w->geometry().center(); }
    QPoint Outside() const { return {5, 5}; }

    void Press(TSpeedButton* t, Qt::MouseButton b = Qt::LeftButton) {
        Send(t, QEvent::MouseButtonPress, Centre(t), b, b);
    }
    // On a release the held buttons no longer include the one let go, while on a press they do;
    // Press and Release follow this toolkit convention.
    void Release(TSpeedButton* t, QPoint at, Qt::MouseButton b = Qt::LeftButton) {
        Send(t, QEvent::MouseButtonRelease, at, b, Qt::NoButton);
    }
    void Click(TSpeedButton* t, Qt::MouseButton b = Qt::LeftButton) {
        Press(t, b);
        Release(t, Centre(t), b);
    }

    // One step of a script; the tokens are listed in the table below.
    void Run(const QString& token) {
        // The last letter picks the toggle that gets the events. For ">n" that is n throughout,
        // though the release lies over e.
        TSpeedButton* t = token.endsWith(u'n') ? n : e;
        if (token == "n" || token == "e") {
            Click(t);
        } else if (token == "2n") {
            Click(t);
            // The toolkit sends a double click in place of the second press, so a toggle that
            // handled only presses would miss every second quick click.
            Send(t, QEvent::MouseButtonDblClick, Centre(t), Qt::LeftButton, Qt::LeftButton);
            Release(t, Centre(t));
        } else if (token == "~n") {
            Press(t);
            Send(t, QEvent::MouseMove, Outside(), Qt::NoButton, Qt::LeftButton);
            Release(t, Outside());
        } else if (token == "^n") {
            Press(t);
            Send(t, QEvent::MouseMove, Outside(), Qt::NoButton, Qt::LeftButton);
            Send(t, QEvent::MouseMove, Centre(t), Qt::NoButton, Qt::LeftButton);
            Release(t, Centre(t));
        } else if (token == ">n") {
            // No move comes between press and release here, so the toggle has to judge by the
            // position of the release itself.
            Press(t);
            Release(t, Centre(e));
        } else if (token == "rn") {
            Click(t, Qt::RightButton);
        } else if (token == "mn") {
            Click(t, Qt::MiddleButton);
        } else if (token.startsWith(u'D')) {
            t->SetDown(true);
        } else if (token.startsWith(u'U')) {
            t->SetDown(false);
        } else {
            FAIL() << "unknown token " << token.toStdString();
        }
    }

    lumask::TMouseCountingWidget window;  // behind the toggles
    TSpeedButton* n = nullptr;
    TSpeedButton* e = nullptr;
    QStringList log;
};

// One script with the state it must end in; log holds the expected handler calls, parted by
// blanks, in the order they came.
struct ToggleCase {
    const char* script;
    bool nDown;
    bool eDown;
    const char* log;
    const char* guards;
};

// Tokens: n, e  left click; 2n double click on n; ~n press on n, release
// outside; ^n press, leave, come back, release; >n press on n, release over
// e; rn, mn right and middle click; Dx, Ux set down or up from the program.
TEST_F(ToggleGroup, FollowsTheClickAndGroupRules) {
    const ToggleCase cases[] = {
        {"n", true, false, "n+", "a click puts it down; its handler sees it down"},
        {"n n", false, false, "n+ n-", "a second click raises it; the handler sees it up"},
        {"n e", false, true, "n+ e+", "e going down raises n without n's handler"},
        {"e n", true, false, "e+ n+", "and the other way round"},
        {"e e", false, false, "e+ e-", "all may be up"},
        {"2n", false, false, "n+ n-", "a double click is two clicks"},
        {"n 2n", true, false, "n+ n- n+", "a double click leaves the toggle as it was"},
        {"~n", false, false, "", "release outside does nothing"},
        {"n ~n", true, false, "n+", "release outside does not raise it either"},
        {"^n", true, false, "n+", "leaving and coming back before the release clicks"},
        {">n", false, false, "", "release over the other toggle clicks neither"},
        {"rn mn", false, false, "", "only the left button acts"},
        {"Dn", true, false, "", "set down from the program: no handler"},
        {"n De", false, true, "n+", "set down from the program raises the other"},
        {"n Un", false, false, "n+", "set up from the program: no handler"},
        {"e Ue n", true, false, "e+ n+", "a toggle set up is clicked down again"},
    };
    for (const ToggleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.script << "\": " << c.guards);
        // Each row starts with both toggles up and an empty log, since the state would otherwise
        // carry over. As an example, "n 2n" clicks n down, then the double click raises it and
        // lowers it again: "n+ n- n+", with n down at the end.
        n->SetDown(false);
        e->SetDown(false);
        log.clear();
        for (const QString& token : QString::fromLatin1(c.script).split(u' ')) Run(token);
        EXPECT_EQ(n->Down(), c.nDown);
        EXPECT_EQ(e->Down(), c.eDown);
        EXPECT_EQ(log.join(u' ').toStdString(), c.log);
    }
    // Counted over all rows together, so it also covers the right and middle clicks, which a
    // toggle does not act on but must still keep to itself.
    EXPECT_EQ(window.mouseEvents, 0) << "input over a toggle never reaches the window";
}

TEST_F(ToggleGroup, PointerMovesOverAToggleDoNotReachTheWindow) {
    // Without tracking, a widget is not given moves made with no button held, and the count would
    // stay 0 whatever the toggle did with them.
    window.setMouseTracking(true);
    Send(n, QEvent::MouseMove, Centre(n), Qt::NoButton, Qt::NoButton);
    Send(n, QEvent::MouseMove, Centre(n), Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(window.mouseEvents, 0);
}

TEST_F(ToggleGroup, GroupsAreByGroupIndexAndParent) {
    auto* other = new TSpeedButton(QStringLiteral("o"), &window);
    other->SetGroupIndex(2);
    QWidget elsewhere;
    auto* foreign = new TSpeedButton(QStringLiteral("f"), &elsewhere);
    foreign->SetGroupIndex(1);
    // Both are put down before n is clicked, so that a group drawn too wide would show by raising
    // one of them.
    other->SetDown(true);
    foreign->SetDown(true);
    Click(n);
    EXPECT_TRUE(n->Down());
    EXPECT_TRUE(other->Down()) << "another group index is another group";
    EXPECT_TRUE(foreign->Down()) << "another parent is another group";
}

TEST_F(ToggleGroup, WithoutAllowAllUpTheDownToggleStaysDown) {
    n->SetAllowAllUp(false);
    Click(n);
    // The second click finds n down and may not raise it, yet it counts as a click, hence the
    // second "n+".
    Click(n);
    EXPECT_TRUE(n->Down());
    EXPECT_EQ(log.join(u' '), "n+ n+") << "the click still runs the handler";
    Click(e);
    EXPECT_FALSE(n->Down()) << "the group can still raise it";
}

TEST_F(ToggleGroup, GroupIndexZeroIsAPlainButton) {
    // With group index 0 the button cannot stay down: SetDown(true) has no effect, and the handler
    // of a click sees it up, logged as "n-".
    n->SetGroupIndex(0);
    n->SetDown(true);
    EXPECT_FALSE(n->Down());
    Click(n);
    EXPECT_FALSE(n->Down());
    EXPECT_EQ(log.join(u' '), "n-");
}

TEST_F(ToggleGroup, TakesNeitherFocusNorACursorOfItsOwn) {
    auto* edit = new QLineEdit(&window);
    edit->move(0, 60);
    // A child added to a window already shown stays hidden until it is shown itself, and a hidden
    // widget cannot take the focus.
    edit->show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    ASSERT_TRUE(edit->hasFocus());
    QTest::mouseClick(n, Qt::LeftButton);
    EXPECT_TRUE(n->Down());
    EXPECT_TRUE(edit->hasFocus()) << "clicking a toggle keeps the focus where it was";
    EXPECT_EQ(n->focusPolicy(), Qt::NoFocus);

    window.setCursor(Qt::SizeAllCursor);
    // A widget with no cursor set reports its parent's. Two shapes are tried, so that a fixed
    // cursor on the toggle could not match both.
    EXPECT_EQ(n->cursor().shape(), Qt::SizeAllCursor) << "the window's cursor shows over it";
    window.setCursor(Qt::CrossCursor);
    EXPECT_EQ(n->cursor().shape(), Qt::CrossCursor);
}

TEST_F(ToggleGroup, APressLostToAnotherWindowDoesNotClick) {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    Press(n);
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // The release lies over n, where it would normally click; only the loss of activation in
    // between cancels the press.
    Release(n, Centre(n));
    EXPECT_FALSE(n->Down());
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(ToggleGroup, IsDrawnSunkenWhileDownOrPressed) {
    // The raised look is the reference for all the later comparisons, so it must be taken before
    // anything changes the toggle.
    const QImage up = n->grab().toImage();
    n->SetDown(true);
    const QImage down = n->grab().toImage();
    EXPECT_NE(down, up);
    n->SetDown(false);
    EXPECT_EQ(n->grab().toImage(), up);
    Press(n);
    EXPECT_NE(n->grab().toImage(), up) << "held over it, it shows pressed";
    Send(n, QEvent::MouseMove, Outside(), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(n->grab().toImage(), up) << "held elsewhere, it shows raised";
    // Ends the press, so that the test does not finish with the toggle still held.
    Release(n, Outside());
}

}  // namespace
