// SPDX-License-Identifier: MIT
#include "spinedit.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "counting_widget.h"

using lumask::TSpinEdit;

namespace {


// One row of the reading table. The text is UTF-16 so that a row can hold a digit outside ASCII,
// and `guards` is printed with a failing row to say which rule it broke.
struct ReadCase {
    const char16_t* text;
    int32_t expected;
    const char* guards;
};

TEST(SpinEditReading, FollowsTheIntegerRule) {
    // The expected values hold for a minimum of 1. No row spells the number 1, so an expected 1
    // stands for "no integer, the minimum was returned". The last row has 18 hex digits, 72 bits:
    // a 64-bit sum left to wrap would end as -1, which fits 32 bits, so an overflow has to be
    // caught while the digits are being added up.
    const ReadCase cases[] = {
        {u"", 1, "empty text reads as MinValue"},
        {u"-", 1, "a lone sign is no integer"},
        {u"+", 1, "a lone plus is no integer"},
        {u"3.", 1, "a decimal point makes it no integer"},
        {u"0", 0, "below MinValue, not clamped"},
        {u"-9", -9, "negative, not clamped"},
        {u"99", 99, "above MaxValue, not clamped"},
        {u"+7", 7, "explicit plus sign"},
        {u"05", 5, "leading zero"},
        {u"000000000000000000007", 7, "many leading zeros are no overflow"},
        {u" 7", 7, "a leading blank is skipped"},
        {u"   -7", -7, "several blanks before the sign"},
        {u"7 ", 1, "nothing may follow the digits"},
        {u"- 7", 1, "no blank between sign and digits"},
        {u"\t7", 1, "only blanks are skipped, not tabs"},
        {u"$A", 10, "hex after $"},
        {u"x1F", 31, "hex after x"},
        {u"X1f", 31, "hex after X, lower-case digits"},
        {u"xa", 10, "the first lower-case hex digit"},
        {u"-$A", -10, "sign before the hex prefix"},
        {u"$", 1, "a hex prefix without digits"},
        {u"$G", 1, "no hex digit"},
        {u"1A", 1, "hex digits need a prefix"},
        {u"0x1F", 1, "0x is not one of the prefixes"},
        {u"\u0663", 1, "only ASCII digits count"},
        {u"2147483647", INT32_MAX, "largest 32-bit value"},
        {u"-2147483648", INT32_MIN, "smallest 32-bit value"},
        {u"2147483648", 1, "one above the 32-bit range"},
        {u"-2147483649", 1, "one below the 32-bit range"},
        {u"99999999999", 1, "far beyond the 32-bit range"},
        {u"$7FFFFFFF", INT32_MAX, "largest value in hex"},
        {u"$80000000", 1, "hex must fit signed 32 bits too"},
        {u"-$80000000", INT32_MIN, "smallest value in hex"},
        {u"$FFFFFFFFFFFFFFFFFF", 1, "a hex overflow of the 64-bit sum"},
    };
    for (const ReadCase& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(testing::Message() << '"' << text.toStdString() << "\": " << c.guards);
        // ReadNumber is static and gets the minimum as an argument, so the rule is tested without
        // a widget. The minimum is the fallback for text that is no integer, not a lower bound:
        // "0" and "-9" come back unchanged.
        EXPECT_EQ(TSpinEdit::ReadNumber(text, 1), c.expected);
    }
}

// A minimum other than 1 shows that the fallback is the argument and not a constant: "abc" gives
// 5, while "8" is read as it stands.
TEST(SpinEditReading, NoIntegerGivesTheMinimumPassed) {
    EXPECT_EQ(TSpinEdit::ReadNumber(QStringLiteral("abc"), 5), 5);
    EXPECT_EQ(TSpinEdit::ReadNumber(QStringLiteral("8"), 5), 8);
}

// Value() reads the current text with the field's own minimum. SetText does not clamp, so "99"
// stays 99, and once the minimum is 4 a lone sign reads as 4.
TEST(SpinEditReading, WidgetReadsItsTextWithItsMinimum) {
    TSpinEdit spin;
    EXPECT_EQ(spin.Text(), "3");
    EXPECT_EQ(spin.Value(), 3);
    spin.SetText(QStringLiteral("99"));
    EXPECT_EQ(spin.Value(), 99);
    spin.SetMinValue(4);
    spin.SetText(QStringLiteral("-"));
    EXPECT_EQ(spin.Value(), 4);
}

TEST(SpinEditLook, HasTheFieldsSizeCursorAndArrows) {
    TSpinEdit spin;
    EXPECT_EQ(spin.size(), QSize(56, 22));
    EXPECT_EQ(spin.cursor().shape(), Qt::IBeamCursor);
    // The two arrows are measured by the rectangle that encloses both, so the 15 by 17 pixels are
    // the size of the pair.
    const QRect arrows = spin.UpArrowRect().united(spin.DownArrowRect());
    EXPECT_EQ(arrows.size(), QSize(15, 17));
    EXPECT_LT(spin.UpArrowRect().top(), spin.DownArrowRect().top());
    EXPECT_TRUE(spin.rect().contains(arrows));
    EXPECT_GT(arrows.left(), spin.width() / 2) << "the arrows sit at the right end";
    // The arrows are a child widget with a cursor of their own; without it they would inherit the
    // text cursor of the field.
    EXPECT_EQ(spin.childAt(spin.UpArrowRect().center())->cursor().shape(), Qt::ArrowCursor);
}

// A field in a shown, active window between two buttons, with beeps counted.
class SpinEditInWindow : public testing::Test {
protected:
    void SetUp() override {
        // The separator and the beep handler are static, shared by every TSpinEdit in the process.
        // Setting both here keeps a test independent of the locale and of what an earlier test
        // left behind.
        TSpinEdit::SetDecimalSeparator(u'.');
        TSpinEdit::SetBeepHandler([this] { ++beeps; });
        auto* layout = new QVBoxLayout(&window);
        // The three widgets are created in the order before, spin, after, because Qt's default Tab
        // order follows creation, and the focus tests count on it. The window is their parent and
        // deletes them, so the fixture's pointers own nothing.
        before = new QPushButton(QStringLiteral("before"), &window);
        spin = new TSpinEdit(&window);
        after = new QPushButton(QStringLiteral("after"), &window);
        layout->addWidget(before);
        layout->addWidget(spin);
        layout->addWidget(after);
        window.show();
        window.activateWindow();
        // Keyboard focus needs an active window. A fatal failure in SetUp makes GoogleTest skip
        // the test body, so no test runs on an inactive window or with a null `edit`.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        edit = spin->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
    }

    // The handler captures this fixture. It is removed here because the static handler would
    // otherwise outlive the fixture and count into a destroyed object.
    void TearDown() override { TSpinEdit::SetBeepHandler({}); }

    // Gives the field the focus, then sets the text without any clamping. The ASSERT returns from
    // this helper only: the calling test goes on, with the old text still in the field.
    void FocusField(const QString& text) {
        spin->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), spin);
        spin->SetText(text);
    }

    // Sends one key click per character through the field's key handling, unlike SetText. Only
    // Latin-1 characters can be sent, as toLatin1 turns others into 0.
    void Type(const QString& chars) {
        for (QChar c : chars) QTest::keyClick(spin, c.toLatin1());
    }

    // Sends what the pointer does over the arrows while the press's implicit
    // grab holds: every event goes to the arrows' widget, wherever it is.
    void Mouse(QEvent::Type type, QPoint spinPos, Qt::MouseButton button = Qt::LeftButton) {
        // The receiver is looked up at the up arrow's centre, whatever `spinPos` is, so a position
        // off the arrows still reaches the widget that holds the grab. `spinPos` is in the field's
        // coordinates and is mapped to the receiver's below.
        QWidget* arrows = spin->childAt(spin->UpArrowRect().center());
        ASSERT_NE(arrows, nullptr);
        const QPoint local = arrows->mapFrom(spin, spinPos);
        // Qt's convention for mouse events: the held buttons of a release no longer include the
        // one let go, and a move names no button as its cause but still lists those held.
        const Qt::MouseButtons held =
            (type == QEvent::MouseButtonRelease) ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, local, arrows->mapToGlobal(local),
                          type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
        // sendEvent delivers before it returns, so a test can check the text or the timer on its
        // next line.
        QApplication::sendEvent(arrows, &event);
    }
    QPoint Up() const { return spin->UpArrowRect().center(); }
    QPoint Down() const { return spin->DownArrowRect().center(); }
    // Left of and above the field's top left corner, so outside both arrows.
    QPoint Off() const { return {-20, -20}; }
    void ClickArrow(QPoint where) {
        Mouse(QEvent::MouseButtonPress, where);
        Mouse(QEvent::MouseButtonRelease, where);
    }

    QWidget window;
    QPushButton* before = nullptr;
    TSpinEdit* spin = nullptr;
    QPushButton* after = nullptr;
    QLineEdit* edit = nullptr;
    int beeps = 0;
};

struct LeaveCase {
    const char* text;
    // What Value() gives before the focus leaves, still unclamped.
    int32_t whileFocused;
    const char* afterLeave;
    const char* guards;
};

// Leaving rewrites the text only when the number read lies outside 1 to 10. "3." reads as 1 and
// "05" as 5, both in range, so they keep their spelling; 0 becomes "1" and 99 becomes "10".
TEST_F(SpinEditInWindow, LeavingClampsOnlyOutOfRangeIntegers) {
    const LeaveCase cases[] = {
        {"3.", 1, "3.", "no integer reads as 1, which needs no clamping"},
        {"", 1, "", "empty text stays empty"},
        {"0", 0, "1", "zero clamps up"},
        {"-9", -9, "1", "negative clamps up"},
        {"99", 99, "10", "too large clamps down"},
        {"12", 12, "10", "just above the range"},
        {"05", 5, "05", "an in-range number keeps its own spelling"},
        {"10", 10, "10", "the maximum itself"},
    };
    for (const LeaveCase& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\": " << c.guards);
        // Each pass ends with the focus on the button after the field, so the focus has to be
        // brought back before the next text is tried.
        FocusField(QString::fromLatin1(c.text));
        EXPECT_EQ(spin->Value(), c.whileFocused);
        QTest::keyClick(spin, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), after);
        EXPECT_EQ(spin->Text(), c.afterLeave);
    }
}

TEST_F(SpinEditInWindow, TabOrderPassesThroughTheField) {
    before->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    // The field as a whole, the object an assistive tool reads, holds the
    // focus; its text part shows it with the caret and the selected text.
    EXPECT_EQ(QApplication::focusWidget(), spin);
    // hasFocus() follows a widget's focus proxy, which is how the text part can report the focus
    // while the application's focus widget is the whole field.
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->selectedText(), "3");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
    QTest::keyClick(after, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), spin);
    // Moves the focus away first, so that the click below has to bring it back rather than find it
    // already there.
    QTest::keyClick(spin, Qt::Key_Tab);
    QTest::mouseClick(edit, Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), spin) << "a click in the text part focuses the field";
}

// The press on the button takes the focus from the field, which clamps 12 to 10. The clicked
// signal comes only with the release, so its handler already reads the clamped text.
TEST_F(SpinEditInWindow, ButtonPressClampsBeforeTheButtonsHandler) {
    QString seen;
    QObject::connect(after, &QPushButton::clicked, [&] { seen = spin->Text(); });
    FocusField(QStringLiteral("12"));
    QTest::mouseClick(after, Qt::LeftButton);
    EXPECT_EQ(seen, "10");
}

// The focus is lost to another window here, not to another widget. The 99 has to survive both the
// loss and the return, and is clamped only when Tab really leaves the field.
TEST_F(SpinEditInWindow, DeactivatingTheWindowIsNotLeaving) {
    FocusField(QStringLiteral("99"));
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(spin->Text(), "99");

    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_EQ(QApplication::focusWidget(), spin) << "the focus comes back to the field";
    EXPECT_EQ(spin->Text(), "99");
    QTest::keyClick(spin, Qt::Key_Tab);
    EXPECT_EQ(spin->Text(), "10");
}

struct StepCase {
    const char* text;
    const char* up;
    const char* down;
    const char* guards;
};

TEST_F(SpinEditInWindow, StepsClampTheNumberReadPlusOrMinusOne) {
    // Each result is the number read, plus or minus one, then clamped to 1 to 10. For "99" a step
    // down gives 98, which clamps to 10; for "-9" a step up gives -8, which clamps to 1; "3."
    // reads as 1, so up gives 2 and down gives 0, clamped to 1.
    const StepCase cases[] = {
        {"3", "4", "2", "an ordinary step"},
        {"10", "10", "9", "up stops at the maximum"},
        {"1", "2", "1", "down stops at the minimum"},
        {"", "2", "1", "no integer steps from 1"},
        {"3.", "2", "1", "no integer steps from 1, not from 3"},
        {"99", "10", "10", "far above: both directions clamp"},
        {"-9", "1", "1", "far below: both directions clamp"},
        {"0", "1", "1", "zero: both directions clamp"},
        {"05", "6", "4", "leading zero"},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\": " << c.guards);
        const QString text = QString::fromLatin1(c.text);
        FocusField(text);
        QTest::keyClick(spin, Qt::Key_Up);
        EXPECT_EQ(spin->Text(), c.up) << "Up key";
        // A step replaces the text, so the starting text is set again before each of the four ways
        // to step.
        spin->SetText(text);
        QTest::keyClick(spin, Qt::Key_Down);
        EXPECT_EQ(spin->Text(), c.down) << "Down key";
        spin->SetText(text);
        ClickArrow(Up());
        EXPECT_EQ(spin->Text(), c.up) << "up arrow";
        spin->SetText(text);
        ClickArrow(Down());
        EXPECT_EQ(spin->Text(), c.down) << "down arrow";
    }
    // Neither the arrow keys nor a step stopped at a limit may beep.
    EXPECT_EQ(beeps, 0);
}

TEST(SpinEditStepping, UsesTheIncrementAndNeverOverflows) {
    TSpinEdit spin;
    spin.SetIncrement(4);
    spin.StepUp();
    EXPECT_EQ(spin.Text(), "7");
    // The limit is raised before the long texts are set, as "-2147483648" alone takes 11
    // characters.
    spin.SetMaxLength(12);
    spin.SetMaxValue(INT32_MAX);
    spin.SetText(QStringLiteral("2147483646"));
    // With an increment of 4, 2147483646 would go past the 32-bit range. The sum must not wrap to
    // a negative number, but stop at the maximum; the step down from -2147483647 checks the same
    // at the other end.
    spin.StepUp();
    EXPECT_EQ(spin.Text(), "2147483647");
    spin.SetMinValue(INT32_MIN);
    spin.SetText(QStringLiteral("-2147483647"));
    spin.StepDown();
    EXPECT_EQ(spin.Text(), "-2147483648");
}

struct TypeCase {
    const char* start;
    Qt::Key key;  // a key without text, or 0 for the character below
    char character;
    const char* expected;
    int beeps;  // -1: not pinned
    const char* guards;
};

TEST_F(SpinEditInWindow, TypingAcceptsOnlySignsDigitsSeparatorAndControls) {
    const TypeCase cases[] = {
        {"", Qt::Key(0), '5', "5", 0, "a digit"},
        {"", Qt::Key(0), '+', "+", 0, "plus"},
        {"", Qt::Key(0), '-', "-", 0, "minus"},
        {"3", Qt::Key(0), '.', "3.", 0, "the decimal separator"},
        {"", Qt::Key(0), 'a', "", 1, "a letter beeps"},
        {"", Qt::Key(0), ' ', "", 1, "a blank beeps"},
        {"", Qt::Key(0), ',', "", 1, "a separator other than the set one"},
        {"", Qt::Key(0), '$', "", 1, "a hex prefix cannot be typed"},
        {"", Qt::Key(0), 'x', "", 1, "nor the other hex prefix"},
        {"1", Qt::Key_Return, 0, "1", 1, "Enter beeps"},
        {"1", Qt::Key_Enter, 0, "1", 1, "keypad Enter beeps"},
        {"12", Qt::Key(0), 'a', "12", 1, "a refused character beeps on a full field"},
        {"12", Qt::Key(0), '3', "12", -1, "a third character is refused"},
        {"12", Qt::Key_Backspace, 0, "1", 0, "Backspace is a control character"},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.start << "\": " << c.guards);
        FocusField(QString::fromLatin1(c.start));
        // Counted per row, so that a beep from one row does not show up in the next.
        beeps = 0;
        // A key without a character of its own, such as Backspace, is sent by its key code; the
        // other rows send the character.
        if (c.key != Qt::Key(0))
            QTest::keyClick(spin, c.key);
        else
            QTest::keyClick(spin, c.character);
        EXPECT_EQ(spin->Text(), c.expected);
        // The row with a third digit in a full field pins only that the text stays "12" and leaves
        // open whether it beeps.
        if (c.beeps >= 0) {
            EXPECT_EQ(beeps, c.beeps);
        }
    }
}

TEST_F(SpinEditInWindow, TypingAcceptsTheSeparatorThatIsSet) {
    TSpinEdit::SetDecimalSeparator(u',');
    FocusField(QString());
    // With the comma set, the point is the refused character: it gives the one beep, and only the
    // comma is entered.
    Type(QStringLiteral(".,"));
    EXPECT_EQ(spin->Text(), ",");
    EXPECT_EQ(beeps, 1);
    // The separator is static, and tests outside this fixture do not go through the SetUp that
    // resets it.
    TSpinEdit::SetDecimalSeparator(u'.');
}

// Pasted text skips the check on typed characters, so blanks and letters get in; only the length
// limit applies, which cuts "ab123" to "ab". Value() then reads the result by the usual rule.
TEST_F(SpinEditInWindow, PasteIsOnlyCutToTheLimit) {
    struct PasteCase {
        const char* clip;
        const char* text;
        int32_t value;
    } cases[] = {
        {" 7", " 7", 7},
        {"7 ", "7 ", 1},
        {"ab123", "ab", 1},
    };
    for (const PasteCase& c : cases) {
        SCOPED_TRACE(c.clip);
        QApplication::clipboard()->setText(QString::fromLatin1(c.clip));
        FocusField(QString());
        QTest::keyClick(spin, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(spin->Text(), c.text);
        EXPECT_EQ(spin->Value(), c.value);
    }
    // The field still holds "ab" from the last paste. Selecting and cutting it shows that these
    // shortcuts pass the key check too, without a beep.
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(spin, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(spin->Text(), "");
    EXPECT_EQ(QApplication::clipboard()->text(), "ab");
    EXPECT_EQ(beeps, 0);
}

TEST_F(SpinEditInWindow, ArrowPressFocusesTheFieldAndReleaseSteps) {
    before->setFocus(Qt::OtherFocusReason);
    Mouse(QEvent::MouseButtonPress, Up());
    EXPECT_TRUE(spin->hasFocus());
    EXPECT_EQ(spin->Text(), "3") << "the press itself does not step";
    Mouse(QEvent::MouseButtonRelease, Up());
    EXPECT_EQ(spin->Text(), "4");
    // -1 means that no repeat is pending.
    EXPECT_EQ(spin->AutoRepeatInterval(), -1);
}

TEST_F(SpinEditInWindow, APressedArrowShowsPressedAndRaisedAgain) {
    // Grabs only the given arrow's rectangle, so each arrow's look is compared on its own.
    const auto look = [this](QRect arrow) { return spin->grab(arrow).toImage(); };
    const QImage up = look(spin->UpArrowRect()), down = look(spin->DownArrowRect());
    Mouse(QEvent::MouseButtonPress, Up());
    EXPECT_NE(look(spin->UpArrowRect()), up) << "the pressed arrow shows pressed";
    EXPECT_EQ(look(spin->DownArrowRect()), down) << "the other arrow stays raised";
    Mouse(QEvent::MouseMove, Off());
    EXPECT_EQ(look(spin->UpArrowRect()), up) << "raised while the pointer is off it";
    Mouse(QEvent::MouseButtonRelease, Off());
    EXPECT_EQ(look(spin->UpArrowRect()), up);
}

TEST_F(SpinEditInWindow, ReleaseAwayFromThePressedArrowDoesNotStep) {
    // Releasing over the other arrow counts as away too: it steps neither up for the press nor
    // down for the release.
    const QPoint releases[] = {Off(), Down()};
    for (QPoint at : releases) {
        Mouse(QEvent::MouseButtonPress, Up());
        Mouse(QEvent::MouseMove, at);
        Mouse(QEvent::MouseButtonRelease, at);
        EXPECT_EQ(spin->Text(), "3");
    }
}

TEST_F(SpinEditInWindow, OnlyTheLeftButtonSteps) {
    Mouse(QEvent::MouseButtonPress, Up(), Qt::RightButton);
    EXPECT_EQ(spin->AutoRepeatInterval(), -1);
    Mouse(QEvent::MouseButtonRelease, Up(), Qt::RightButton);
    EXPECT_EQ(spin->Text(), "3");
}

TEST_F(SpinEditInWindow, DoubleClickStepsTwice) {
    Mouse(QEvent::MouseButtonPress, Up());
    Mouse(QEvent::MouseButtonRelease, Up());
    // Qt reports the second press of a quick pair as a double click instead of a press. It has to
    // act as a press, or the second release would make no step: 3, 4, 5.
    Mouse(QEvent::MouseButtonDblClick, Up());
    Mouse(QEvent::MouseButtonRelease, Up());
    EXPECT_EQ(spin->Text(), "5");
}

TEST_F(SpinEditInWindow, HoldingRepeatsAfterTheDelayAndClampsEachStep) {
    Mouse(QEvent::MouseButtonPress, Up());
    EXPECT_EQ(spin->AutoRepeatInterval(), 400) << "the delay before the first repeat";
    // The ticks are called directly, so the test needs no waiting. The first one steps and changes
    // the delay of 400 to the interval of 100.
    spin->AutoRepeatTick();
    EXPECT_EQ(spin->Text(), "4");
    EXPECT_EQ(spin->AutoRepeatInterval(), 100) << "the interval between repeats";
    for (int tick = 0; tick < 18; ++tick) {
        spin->AutoRepeatTick();
        // The tick before the loop made 4, so tick 0 here makes 5, tick 5 makes 10, and the later
        // ones stay at 10. The message adds 2 because this loop starts with the second tick.
        EXPECT_EQ(spin->Text(), QString::number(std::min(5 + tick, 10))) << "tick " << tick + 2;
    }
    EXPECT_EQ(spin->AutoRepeatInterval(), 100) << "still held at the maximum";
    Mouse(QEvent::MouseButtonRelease, Up());
    EXPECT_EQ(spin->Text(), "10");
    EXPECT_EQ(spin->AutoRepeatInterval(), -1);
    spin->AutoRepeatTick();
    EXPECT_EQ(spin->Text(), "10") << "a tick after the release does nothing";
}

TEST_F(SpinEditInWindow, PointerOffThePressedArrowPausesTheRepeat) {
    Mouse(QEvent::MouseButtonPress, Down());
    spin->AutoRepeatTick();
    EXPECT_EQ(spin->Text(), "2");
    // 8 is away from both limits, so a wrong step in either direction would show as 7 or 9 instead
    // of being hidden by the clamp.
    spin->SetText(QStringLiteral("8"));
    const QPoint away[] = {Off(), Up()};
    for (QPoint at : away) {
        Mouse(QEvent::MouseMove, at);
        spin->AutoRepeatTick();
        EXPECT_EQ(spin->Text(), "8") << "paused while off the pressed arrow";
    }
    Mouse(QEvent::MouseMove, Down());
    spin->AutoRepeatTick();
    EXPECT_EQ(spin->Text(), "7") << "resumed back over it";
    Mouse(QEvent::MouseMove, Off());
    Mouse(QEvent::MouseButtonRelease, Off());
    EXPECT_EQ(spin->Text(), "7");
    EXPECT_EQ(spin->AutoRepeatInterval(), -1);
}

// Losing the activation cancels the press itself, not just the timer: the release that follows
// finds no pressed arrow and makes no step.
TEST_F(SpinEditInWindow, HoldEndsWhenTheWindowLosesActivation) {
    Mouse(QEvent::MouseButtonPress, Up());
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(spin->AutoRepeatInterval(), -1);
    Mouse(QEvent::MouseButtonRelease, Up());
    EXPECT_EQ(spin->Text(), "3") << "the lost press makes no step";
}

// The one run through the real timer: it shows the ticks are wired, and that
// no step comes sooner than the delay and the intervals allow. A timer never
// fires early, only late on a loaded machine, and one late tick does not
// move the later ones: so the k-th repeat comes no sooner than
// 400 + (k - 1) * 100 ms after the press, and nothing bounds it from above.
// It waits for the outcome instead of a fixed time, so a slow machine only
// makes it take longer.
TEST_F(SpinEditInWindow, HeldArrowReachesTheMaximumThroughTheTimer) {
    std::vector<std::pair<QString, qint64>> steps;
    QElapsedTimer clock;
    // Records each change of the text with its time. textChanged is silent when the text stays the
    // same, so ticks at the maximum add no entry.
    const QMetaObject::Connection watch = QObject::connect(
        edit, &QLineEdit::textChanged, [&](const QString& text) { steps.push_back({text, clock.elapsed()}); });
    // Started before the press, so the recorded times can only be longer than those since the
    // press, and the lower bounds below hold.
    clock.start();
    Mouse(QEvent::MouseButtonPress, Up());
    // Gives up after 1500 waits of 20 ms, about 30 seconds, so a timer that never fires fails the
    // test instead of hanging it.
    for (int wait = 0; wait < 1500 && spin->Text() != "10"; ++wait) QTest::qWait(20);
    EXPECT_EQ(spin->Text(), "10");
    // Time for about three more intervals, to show that the repeats do not go past the maximum.
    QTest::qWait(300);
    EXPECT_EQ(spin->Text(), "10") << "held at the maximum";
    Mouse(QEvent::MouseButtonRelease, Up());
    EXPECT_EQ(spin->Text(), "10");
    QObject::disconnect(watch);

    ASSERT_EQ(steps.size(), 7u) << "from 3 up to 10, one at a time";
    for (size_t k = 0; k < steps.size(); ++k) {
        EXPECT_EQ(steps[k].first, QString::number(4 + int(k)));
        // k counts from 0: the change to 4 comes no sooner than 400 ms, and the seventh, to 10, no
        // sooner than 400 + 600 = 1000 ms.
        EXPECT_GE(steps[k].second, 400 + 100 * qint64(k)) << "repeat " << k + 1 << " came too soon";
    }
}

TEST(SpinEditMouse, PointerInputOverTheFieldStaysInIt) {
    lumask::TMouseCountingWidget window;  // behind the field
    // Qt drops a move without a held button for a widget that does not track the mouse. Without
    // tracking, a move that the field let through would never be counted.
    window.setMouseTracking(true);
    auto* spin = new TSpinEdit(&window);
    spin->move(10, 10);
    window.show();
    // The text part, the arrows, and the field's own border around them.
    QWidget* targets[] = {spin->childAt(10, 10), spin->childAt(spin->UpArrowRect().center()), spin};
    // No child lies at the corner, so the field itself, the third target, is what the pointer
    // meets on the border.
    ASSERT_EQ(spin->childAt(0, 0), nullptr);
    for (QWidget* target : targets) {
        ASSERT_NE(target, nullptr);
        for (Qt::MouseButton button : {Qt::NoButton, Qt::RightButton, Qt::MiddleButton}) {
            const QPointF at(1, 1);
            QMouseEvent move(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton, button,
                             Qt::NoModifier);
            // Qt passes a mouse event that a widget does not accept on to its parent, here the
            // counting window. Sending to each target directly tests that each one keeps its
            // events.
            QApplication::sendEvent(target, &move);
            // The pass without a button stands for plain hovering, which has no press or release.
            if (button == Qt::NoButton) continue;
            QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), button, button,
                              Qt::NoModifier);
            QApplication::sendEvent(target, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), button,
                                Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(target, &release);
        }
    }
    EXPECT_EQ(window.mouseEvents, 0);
}

}  // namespace
