// SPDX-License-Identifier: MIT
// The window's tables as a user meets them: the window's settings, a row per
// control with every column and every setting of its kind, and the keyboard's
// whole cycles. The expected values are the layout's own, typed here; each
// cell is checked through what it does (where the control stands, what it
// shows, what a third typed character does, where Tab goes next, what a click
// on one toggle does to the other), and a failure names the control and the
// column ("seNItera: MaxLength").
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <filesystem>
#include <optional>
#include <span>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "label.h"
#include "speedbutton.h"
#include "spinedit.h"
#include "startup_curve.h"
#include "window_fixture.h"

using namespace lumask;

namespace {

enum class Kind { Label, Image, Toggle, PushButton, Memo, SpinEdit, CheckBox };

const char* KindName(Kind k) {
    switch (k) {
        case Kind::Label: return "label";
        case Kind::Image: return "image";
        case Kind::Toggle: return "toggle speed button";
        case Kind::PushButton: return "push button";
        case Kind::Memo: return "multi-line text";
        case Kind::SpinEdit: return "spin edit";
        case Kind::CheckBox: return "check box";
    }
    return "?";
}

constexpr int NoTab = -1;         // "–": never focused
constexpr int TakesNoFocus = -2;  // the toggles

enum class AtStart { Nothing, ShowsCaption, IsTheDrawingArea, Up, HoldsTheFocus, HoldsCaption, Checked };

struct ControlRow {
    const char* name;
    Kind kind;
    const char* caption;  // "" for "–"
    int left, top, width, height;
    bool visible;
    int tabOrder;
    AtStart atStart;
    const char* handler;  // what a click or a change runs: a handler, "none", or "" for "–"
};

// The window's controls in their stored order. The labels' widths follow
// their captions in the window's font: DejaVu Sans stands in for the
// design's "MS Sans Serif", which is not on a Debian system, and measures
// "lblInfo1" 41 pixels wide and "itera" 25 where the design's face gives 34
// and 20.
const ControlRow Controls[] = {
    {"lblInfo1", Kind::Label, "lblInfo1", 345, 20, 41, 13, true, NoTab, AtStart::ShowsCaption, ""},
    {"imgDraw", Kind::Image, "", 100, 150, 400, 300, false, NoTab, AtStart::IsTheDrawingArea, ""},
    {"lblInfo2", Kind::Label, "lblInfo2", 345, 40, 41, 13, true, NoTab, AtStart::ShowsCaption, ""},
    {"btnEditMode", Kind::Toggle, "e", 125, 80, 23, 22, true, TakesNoFocus, AtStart::Up, "none"},
    {"btnNewMode", Kind::Toggle, "n", 95, 80, 23, 22, true, TakesNoFocus, AtStart::Up, "btnNewModeClick"},
    {"Label1", Kind::Label, "itera", 223, 25, 25, 13, true, NoTab, AtStart::Nothing, ""},
    {"cmdReset", Kind::PushButton, "X", 45, 20, 36, 36, true, 0, AtStart::HoldsTheFocus, "cmdResetClick"},
    {"cmdLumask", Kind::PushButton, "cmdLumask", 95, 20, 111, 36, true, 1, AtStart::Nothing, "cmdLumaskClick"},
    {"memoPoints", Kind::Memo, "memoPoints", 315, 150, 185, 301, false, 2, AtStart::HoldsCaption, ""},
    {"seNItera", Kind::SpinEdit, "3", 252, 20, 56, 22, true, 3, AtStart::Nothing, "none"},
    {"chkVertices", Kind::CheckBox, "chkVertices", 225, 70, 86, 17, true, 4, AtStart::Checked, "chkVerticesClick"},
    {"chkPolyline", Kind::CheckBox, "chkPolyline", 225, 50, 86, 17, true, 5, AtStart::Checked, "chkPolylineClick"},
};

// The settings each kind lists.
struct ToggleSettings {
    const char* name;
    const char* other;  // the other toggle of its group
    int groupIndex;
    bool allowAllUp;
};
const ToggleSettings Toggles[] = {
    {"btnEditMode", "btnNewMode", 1, true},
    {"btnNewMode", "btnEditMode", 1, true},
};

struct SpinEditSettings {
    int minValue, maxValue, value, increment, maxLength;
};
const SpinEditSettings IterationsField{1, 10, 3, 1, 2};

struct CheckBoxSettings {
    const char* name;
    int states;
};
const CheckBoxSettings CheckBoxes[] = {{"chkVertices", 2}, {"chkPolyline", 2}};

void PrintTo(const ControlRow& row, std::ostream* os) { *os << row.name; }

// The control a name stands for, as the window declares it; null for
// memoPoints, which is a list of lines and no widget.
QWidget* ControlNamed(TfrmMain* f, std::string_view name) {
    const std::pair<std::string_view, QWidget*> controls[] = {
        {"lblInfo1", f->lblInfo1},       {"imgDraw", f->imgDraw},         {"cmdReset", f->cmdReset},
        {"lblInfo2", f->lblInfo2},       {"btnEditMode", f->btnEditMode}, {"btnNewMode", f->btnNewMode},
        {"cmdLumask", f->cmdLumask},     {"Label1", f->Label1},           {"seNItera", f->seNItera},
        {"chkVertices", f->chkVertices}, {"chkPolyline", f->chkPolyline},
    };
    for (const auto& [n, w] : controls)
        if (n == name) return w;
    return nullptr;
}

std::string NameOf(TfrmMain* f, const QWidget* w) {
    for (const ControlRow& row : Controls)
        if (w && ControlNamed(f, row.name) == w) return row.name;
    return w ? "an unnamed " + std::string(w->metaObject()->className()) : "nothing";
}

// The control of the window that holds the keyboard focus (the field's text
// part counts as the field).
QWidget* FocusedControl(TfrmMain* f) {
    QWidget* w = QApplication::focusWidget();
    while (w && w->parentWidget() != f) w = w->parentWidget();
    return w;
}

// The kind as a screen reader tells it: the role, and for a button whether
// it stays pressed. A toggle has the role the toolkit gives a checkable
// button, a check box's, but is pressed where a check box is toggled.
std::optional<Kind> KindOf(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    if (!a) return std::nullopt;
    QAccessibleActionInterface* actions = a->actionInterface();
    const bool pressed = actions && actions->actionNames().value(0) == QAccessibleActionInterface::pressAction();
    switch (a->role()) {
        case QAccessible::StaticText: return Kind::Label;
        case QAccessible::Graphic: return Kind::Image;
        case QAccessible::Button: return a->state().checkable ? Kind::Toggle : Kind::PushButton;
        case QAccessible::SpinBox: return Kind::SpinEdit;
        case QAccessible::CheckBox: return pressed && a->state().checkable ? Kind::Toggle : Kind::CheckBox;
        default: return std::nullopt;
    }
}

std::string CaptionOf(const QWidget* w) {
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text().toStdString();
    if (auto* t = qobject_cast<const TSpeedButton*>(w)) return t->Caption().toStdString();
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text().toStdString();
    if (auto* s = qobject_cast<const TSpinEdit*>(w)) return s->Text().toStdString();
    return {};
}

// The window under test with an application palette whose button face, window
// and window-text colours all differ, so that the window's choice among them
// shows.
class TablesTest : public WindowTest {
public:
    static constexpr QRgb ButtonFace = 0xffc8b496;
    static constexpr QRgb WindowText = 0xff203040;

    void SetUp() override {
        m_palette = QApplication::palette();
        QPalette p = m_palette;
        p.setColor(QPalette::Button, ButtonFace);
        p.setColor(QPalette::Window, 0xffe0e8f0);
        p.setColor(QPalette::WindowText, WindowText);
        QApplication::setPalette(p);
        WindowTest::SetUp();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    }
    void TearDown() override {
        WindowTest::TearDown();
        QApplication::setPalette(m_palette);
    }

    std::string FieldText() const { return form->seNItera->Text().toStdString(); }
    QWidget* Control(const char* name) { return ControlNamed(form, name); }
    std::string Focused() { return NameOf(form, FocusedControl(form)); }
    void Focus(const char* name) {
        Control(name)->setFocus(Qt::TabFocusReason);
        FlushEvents();
    }
    // A key as the platform sends it to the control with the focus.
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, mods);
        FlushEvents();
    }
    void Click(const char* name) {
        QTest::mouseClick(Control(name), Qt::LeftButton);
        FlushEvents();
    }
    // The field's text after the user selects all of it and types `typed`.
    std::string TypeIntoField(const char* typed) {
        Focus("seNItera");
        Key(Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), typed);
        FlushEvents();
        return FieldText();
    }

private:
    QPalette m_palette;
};

// "control: column", for the failure messages.
std::string Cell(const char* control, const char* column) { return std::string(control) + ": " + column; }

using WindowTable = TablesTest;

TEST_F(WindowTable, WindowSettings) {
    EXPECT_EQ(form->windowHandle()->title(), "Lumask2") << Cell("frmMain", "Caption");

    // Offscreen no window manager frames the window, so the client area is
    // the whole outer size; the frame under managers is the real-display
    // tests' to check.
    const QSize outer(596, 575);
    EXPECT_EQ(form->geometry().size(), outer) << Cell("frmMain", "outer size");
    const QRect screen = form->screen()->geometry();
    const QPoint centred(screen.x() + std::max(0, (screen.width() - outer.width()) / 2),
                         screen.y() + std::max(0, (screen.height() - outer.height()) / 2));
    EXPECT_EQ(form->geometry().topLeft(), centred) << Cell("frmMain", "Position (poScreenCenter)");

    EXPECT_EQ(form->windowType(), Qt::Window) << Cell("frmMain", "Border");
    for (const auto& [hint, what] : {std::pair{Qt::WindowSystemMenuHint, "system menu"},
                                     {Qt::WindowMinimizeButtonHint, "minimise box"},
                                     {Qt::WindowMaximizeButtonHint, "maximise box"},
                                     {Qt::WindowCloseButtonHint, "close box"}})
        EXPECT_TRUE(form->windowFlags() & hint) << Cell("frmMain", "Border") << ": " << what;
    form->resize(700, 650);
    FlushEvents();
    EXPECT_EQ(form->size(), QSize(700, 650)) << Cell("frmMain", "Border") << ": the frame is resizable";
    form->resize(outer);
    FlushEvents();

    EXPECT_EQ(form->Picture().pixel(5, 5), ButtonFace) << Cell("frmMain", "Color (clBtnFace)");
    EXPECT_EQ(form->grab().toImage().pixel(5, 5), ButtonFace) << Cell("frmMain", "Color (clBtnFace)");

    // The design's face where it is installed, else the stand-in, 8 points,
    // in every control.
    EXPECT_EQ(form->font().family(), "MS Sans Serif") << Cell("frmMain", "Font");
    EXPECT_EQ(QFontInfo(form->font()).family(), "DejaVu Sans") << Cell("frmMain", "Font") << ": the stand-in";
    EXPECT_EQ(QFontInfo(form->font()).pointSize(), 8) << Cell("frmMain", "Font");
    for (const ControlRow& row : Controls)
        if (QWidget* w = Control(row.name)) {
            const QFontInfo shown(w->font());
            EXPECT_EQ(shown.pointSize(), 8) << Cell(row.name, "Font");
            EXPECT_EQ(shown.family(), QFontInfo(form->font()).family()) << Cell(row.name, "Font");
        }
    // The captions' colour: some pixels of a label's caption are wholly it.
    const QImage shot = form->grab(form->lblInfo2->geometry()).toImage();
    int inkPixels = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) inkPixels += shot.pixel(x, y) == WindowText;
    EXPECT_GT(inkPixels, 0) << Cell("frmMain", "Font") << ": colour clWindowText";
}

class ControlTable : public TablesTest, public testing::WithParamInterface<ControlRow> {};

TEST_P(ControlTable, EveryColumnAndSetting) {
    const ControlRow& row = GetParam();
    QWidget* w = Control(row.name);

    if (row.kind == Kind::Memo) {
        // The result list is never shown nor read back, so it is a list of
        // lines and no widget: nothing of it is on the window, it takes no
        // input and Tab passes it by (cmdLumask's row). Its start line is
        // never seen either, since every refresh empties the list first.
        const QWidget* shown = form->findChild<QWidget*>(row.name);
        EXPECT_EQ(shown && shown->isVisible(), row.visible) << Cell(row.name, "Visible");
        // With a horizontal scroll bar a line is never wrapped: each point
        // is one line however long.
        const int32_t before = form->memoPoints.Count();
        form->memoPoints.AppendPoint(-2147483647 - 1, -2147483647 - 1);
        EXPECT_EQ(form->memoPoints.Count(), before + 1) << Cell(row.name, "ScrollBars (ssBoth)");
        EXPECT_EQ(form->memoPoints.Line(before), "-2147483648, -2147483648") << Cell(row.name, "ScrollBars (ssBoth)");
        return;
    }
    ASSERT_NE(w, nullptr);
    // At start, before anything else touches the window.
    QWidget* atStart = w;
    switch (row.atStart) {
        case AtStart::ShowsCaption:
            EXPECT_EQ(CaptionOf(atStart), row.caption) << Cell(row.name, "At start");
            break;
        case AtStart::IsTheDrawingArea: {
            const TPoint want[] = {{row.left, row.top},
                                   {row.left + row.width, row.top},
                                   {row.left + row.width, row.top + row.height},
                                   {row.left, row.top + row.height}};
            ASSERT_EQ(CornerCount, 4) << Cell(row.name, "At start");
            for (int i = 0; i < 4; ++i) EXPECT_EQ(Corners[i], want[i]) << Cell(row.name, "At start") << ": corner " << i;
            break;
        }
        case AtStart::Up:
            EXPECT_FALSE(static_cast<TSpeedButton*>(atStart)->Down()) << Cell(row.name, "At start");
            break;
        case AtStart::HoldsTheFocus:
            EXPECT_EQ(Focused(), row.name) << Cell(row.name, "At start");
            break;
        case AtStart::Checked:
            EXPECT_TRUE(static_cast<QCheckBox*>(atStart)->isChecked()) << Cell(row.name, "At start");
            break;
        case AtStart::HoldsCaption:
        case AtStart::Nothing:
            break;
    }

    EXPECT_EQ(w->objectName().toStdString(), row.name) << Cell(row.name, "Control");
    const std::optional<Kind> kind = KindOf(w);
    EXPECT_STREQ(kind ? KindName(*kind) : "no kind a screen reader knows", KindName(row.kind)) << Cell(row.name, "Kind");
    EXPECT_EQ(CaptionOf(w), row.caption) << Cell(row.name, "Caption or text");
    EXPECT_EQ(w->x(), row.left) << Cell(row.name, "Left");
    EXPECT_EQ(w->y(), row.top) << Cell(row.name, "Top");
    EXPECT_EQ(w->width(), row.width) << Cell(row.name, "Width");
    EXPECT_EQ(w->height(), row.height) << Cell(row.name, "Height");
    EXPECT_EQ(w->isVisible(), row.visible) << Cell(row.name, "Visible");
    if (!row.visible) {
        // Hidden, it takes no input where it lies: the window's own
        // handlers get the pointer over the drawing area.
        EXPECT_EQ(form->childAt(w->geometry().center()), nullptr) << Cell(row.name, "Visible");
    }

    // Tab order: Tab from the stop before reaches it, and Tab from it the
    // stop after (the ring closes from the last to the first); the others
    // are never focused, not even by a click.
    if (row.tabOrder >= 0) {
        const ControlRow* before = nullptr;
        const ControlRow* after = nullptr;
        const ControlRow* first = nullptr;
        const ControlRow* last = nullptr;
        for (const ControlRow& r : Controls) {
            if (r.tabOrder < 0 || !r.visible) continue;
            if (!first || r.tabOrder < first->tabOrder) first = &r;
            if (!last || r.tabOrder > last->tabOrder) last = &r;
            if (r.tabOrder < row.tabOrder && (!before || r.tabOrder > before->tabOrder)) before = &r;
            if (r.tabOrder > row.tabOrder && (!after || r.tabOrder < after->tabOrder)) after = &r;
        }
        before = before ? before : last;
        after = after ? after : first;
        Focus(before->name);
        Key(Qt::Key_Tab);
        EXPECT_EQ(Focused(), row.name) << Cell(row.name, "Tab order") << ": Tab from " << before->name << " reaches it";
        Focus(row.name);
        EXPECT_EQ(Focused(), row.name) << Cell(row.name, "Tab order") << ": takes the focus";
        Key(Qt::Key_Tab);
        EXPECT_EQ(Focused(), after->name) << Cell(row.name, "Tab order") << ": Tab reaches " << after->name;
    } else {
        Focus("cmdLumask");
        EXPECT_EQ(w->focusPolicy(), Qt::NoFocus) << Cell(row.name, "Tab order");
        if (row.visible) Click(row.name);
        EXPECT_EQ(Focused(), "cmdLumask") << Cell(row.name, "Tab order") << ": a click leaves the focus";
        form->btnNewMode->SetDown(false);
        form->btnEditMode->SetDown(false);
        TfrmMain::SetScreenCursor(crDefault);
        form->cmdResetClick();
        FlushEvents();
    }
}

// What using a control runs, each through its effect.
TEST_P(ControlTable, EventHandler) {
    const ControlRow& row = GetParam();
    const std::string handler = row.handler;
    const std::string cell = Cell(row.name, "Event: handler");
    const int composed = form->ComposedPaints();
    if (handler == "cmdResetClick") {
        SetCorners({{10, 10}});
        Click(row.name);
        EXPECT_EQ(CornerCount, 4) << cell << ": resets to the drawing area";
    } else if (handler == "cmdLumaskClick") {
        std::filesystem::remove(dir / PointsFileName);
        Click(row.name);
        EXPECT_EQ(PointsFile(), StartupFile) << cell << ": computes and saves at once";
        EXPECT_EQ(form->ComposedPaints(), composed) << cell << ": outside any paint";
    } else if (handler == "btnNewModeClick") {
        Click(row.name);
        EXPECT_EQ(CornerCount, 0) << cell << ": a new polygon begins";
        EXPECT_EQ(TfrmMain::ScreenCursor(), crCross) << cell;
    } else if (handler == "chkVerticesClick" || handler == "chkPolylineClick") {
        Click(row.name);
        EXPECT_EQ(form->ComposedPaints(), composed + 1) << cell << ": repaints";
    } else if (handler == "none" && row.kind == Kind::Toggle) {
        Click(row.name);
        EXPECT_TRUE(static_cast<TSpeedButton*>(Control(row.name))->Down()) << cell << ": it goes down";
        EXPECT_EQ(CornerCount, 4) << cell << ": and runs nothing";
        EXPECT_FALSE(Changed) << cell << ": and runs nothing";
        EXPECT_EQ(TfrmMain::ScreenCursor(), crDefault) << cell << ": and runs nothing";
    } else if (handler == "none" && row.kind == Kind::SpinEdit) {
        std::filesystem::remove(dir / PointsFileName);
        EXPECT_EQ(TypeIntoField("5"), "5");
        Key(Qt::Key_Up);
        EXPECT_EQ(FieldText(), "6");
        EXPECT_EQ(form->ComposedPaints(), composed) << cell << ": a change of the number repaints nothing";
        EXPECT_FALSE(std::filesystem::exists(dir / PointsFileName)) << cell << ": nor saves";
    } else {
        EXPECT_EQ(handler, "") << cell << ": no check for this handler";
    }
}

// The settings of the toggles, the field and the check boxes.
TEST_P(ControlTable, KindSettings) {
    const ControlRow& row = GetParam();
    for (const ToggleSettings& t : Toggles) {
        if (std::string_view(t.name) != row.name) continue;
        auto* self = static_cast<TSpeedButton*>(Control(t.name));
        auto* other = static_cast<TSpeedButton*>(Control(t.other));
        EXPECT_EQ(self->GroupIndex(), t.groupIndex) << Cell(t.name, "GroupIndex");
        // One group: the other toggle goes up as this one goes down.
        Click(t.other);
        Click(t.name);
        EXPECT_TRUE(self->Down()) << Cell(t.name, "GroupIndex");
        EXPECT_FALSE(other->Down()) << Cell(t.name, "GroupIndex") << ": " << t.other << " goes up";
        // All up: a click on the one that is down raises it.
        Click(t.name);
        EXPECT_EQ(!self->Down(), t.allowAllUp) << Cell(t.name, "AllowAllUp");
        EXPECT_FALSE(other->Down()) << Cell(t.name, "AllowAllUp");
    }
    if (row.kind == Kind::SpinEdit) {
        const SpinEditSettings& s = IterationsField;
        // The first paint's pass count: 3 passes give the start-up curve.
        EXPECT_EQ(form->seNItera->Value(), s.value) << Cell(row.name, "Value");
        EXPECT_EQ(PointsFile(), StartupFile) << Cell(row.name, "Value");
        Focus(row.name);
        Key(Qt::Key_Up);
        EXPECT_EQ(FieldText(), std::to_string(s.value + s.increment)) << Cell(row.name, "Increment");
        EXPECT_EQ(TypeIntoField("123"), std::string("123").substr(0, s.maxLength)) << Cell(row.name, "MaxLength");
        // Leaving the field clamps to the limits.
        TypeIntoField("0");
        Key(Qt::Key_Tab);
        EXPECT_EQ(FieldText(), std::to_string(s.minValue)) << Cell(row.name, "MinValue");
        TypeIntoField("99");
        Key(Qt::Key_Tab);
        EXPECT_EQ(FieldText(), std::to_string(s.maxValue)) << Cell(row.name, "MaxValue");
        // A text that is no integer reads as the least value.
        TypeIntoField("-");
        EXPECT_EQ(form->seNItera->Value(), s.minValue) << Cell(row.name, "MinValue");
    }
    for (const CheckBoxSettings& c : CheckBoxes) {
        if (std::string_view(c.name) != row.name) continue;
        auto* box = static_cast<QCheckBox*>(Control(c.name));
        std::vector<Qt::CheckState> seen{box->checkState()};
        for (int i = 0; i < 3; ++i) {
            Click(c.name);
            if (box->checkState() != seen.front()) seen.push_back(box->checkState());
            else break;
        }
        EXPECT_EQ(int(seen.size()), c.states) << Cell(c.name, "states") << ": clicks cycle through as many";
    }
}

INSTANTIATE_TEST_SUITE_P(WindowTable, ControlTable, testing::ValuesIn(Controls),
                         [](const testing::TestParamInfo<ControlRow>& info) { return std::string(info.param.name); });

// The keyboard's moves among the tab stops, as (from, key, to).
struct Move {
    const char* from;
    Qt::Key key;
    const char* to;
};

const char* KeyName(Qt::Key key) {
    switch (key) {
        case Qt::Key_Left: return "Left";
        case Qt::Key_Up: return "Up";
        case Qt::Key_Right: return "Right";
        case Qt::Key_Down: return "Down";
        default: return "another key";
    }
}

using KeyboardCycles = TablesTest;

// From each tab stop round the whole ring back to it, each way.
TEST_F(KeyboardCycles, TabAndShiftTabGoRoundTheRing) {
    const Move tab[] = {
        {"cmdReset", Qt::Key_Tab, "cmdLumask"},      {"cmdLumask", Qt::Key_Tab, "seNItera"},
        {"seNItera", Qt::Key_Tab, "chkVertices"},    {"chkVertices", Qt::Key_Tab, "chkPolyline"},
        {"chkPolyline", Qt::Key_Tab, "cmdReset"},
    };
    const Move shiftTab[] = {
        {"cmdReset", Qt::Key_Backtab, "chkPolyline"},    {"chkPolyline", Qt::Key_Backtab, "chkVertices"},
        {"chkVertices", Qt::Key_Backtab, "seNItera"},    {"seNItera", Qt::Key_Backtab, "cmdLumask"},
        {"cmdLumask", Qt::Key_Backtab, "cmdReset"},
    };
    for (const auto& [ring, modifiers, keyName] :
         {std::tuple{std::span<const Move>(tab), Qt::NoModifier, "Tab"},
          std::tuple{std::span<const Move>(shiftTab), Qt::ShiftModifier, "Shift+Tab"}}) {
        for (const Move& start : ring) {
            Focus(start.from);
            std::string at = start.from;
            for (size_t step = 0; step < ring.size(); ++step) {
                const Move* move = nullptr;
                for (const Move& m : ring)
                    if (at == m.from) move = &m;
                ASSERT_NE(move, nullptr) << keyName << " from " << start.from << " left the ring at " << at;
                Key(move->key, modifiers);
                EXPECT_EQ(Focused(), move->to) << move->from << ": " << keyName << " (round from " << start.from << ")";
                at = Focused();
            }
            EXPECT_EQ(at, start.from) << keyName << " from " << start.from << " is back after " << ring.size();
        }
    }
}

// On a push button or a check box Left and Up go back along the tab order,
// Right and Down on; in the field they are the field's own.
TEST_F(KeyboardCycles, ArrowKeys) {
    const Move moves[] = {
        {"cmdReset", Qt::Key_Left, "chkPolyline"},   {"cmdReset", Qt::Key_Up, "chkPolyline"},
        {"cmdReset", Qt::Key_Right, "cmdLumask"},    {"cmdReset", Qt::Key_Down, "cmdLumask"},
        {"cmdLumask", Qt::Key_Left, "cmdReset"},     {"cmdLumask", Qt::Key_Up, "cmdReset"},
        {"cmdLumask", Qt::Key_Right, "seNItera"},    {"cmdLumask", Qt::Key_Down, "seNItera"},
        {"seNItera", Qt::Key_Left, "seNItera"},      {"seNItera", Qt::Key_Up, "seNItera"},
        {"seNItera", Qt::Key_Right, "seNItera"},     {"seNItera", Qt::Key_Down, "seNItera"},
        {"chkVertices", Qt::Key_Left, "seNItera"},   {"chkVertices", Qt::Key_Up, "seNItera"},
        {"chkVertices", Qt::Key_Right, "chkPolyline"}, {"chkVertices", Qt::Key_Down, "chkPolyline"},
        {"chkPolyline", Qt::Key_Left, "chkVertices"}, {"chkPolyline", Qt::Key_Up, "chkVertices"},
        {"chkPolyline", Qt::Key_Right, "cmdReset"},  {"chkPolyline", Qt::Key_Down, "cmdReset"},
    };
    for (const Move& m : moves) {
        Focus(m.from);
        Key(m.key);
        EXPECT_EQ(Focused(), m.to) << m.from << ": " << KeyName(m.key);
    }
}

}  // namespace
