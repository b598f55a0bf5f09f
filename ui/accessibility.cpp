// SPDX-License-Identifier: MIT
#include "accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QLineEdit>
#include <QVariant>

#include <algorithm>
#include <bit>
#include <cmath>

#include "speedbutton.h"
#include "spinedit.h"

namespace lumask {

namespace {

// A mode toggle, with the role the toolkit gives its own checkable buttons:
// its bridge (Qt 6.4) knows no toggle button, and a screen reader reads a
// push button's state not at all, a check box's as "checked" or "not
// checked". Down is both checked and pressed.
class TSpeedButtonAccessible : public QAccessibleWidget {
public:
    explicit TSpeedButtonAccessible(TSpeedButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

    // A toggle of no group is a plain button.
    QAccessible::Role role() const override {
        return Button()->GroupIndex() != 0 ? QAccessible::CheckBox : QAccessible::Button;
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && Button()->accessibleName().isEmpty()) return Button()->Caption();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // A toggle of no group is a plain button that never stays down.
        s.checkable = Button()->GroupIndex() != 0;
        s.checked = Button()->Down();
        s.pressed = Button()->Down();
        return s;
    }

    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    // As a click of the left button on it: the mode's handler runs.
    void doAction(const QString& name) override {
        if (name == pressAction() || name == toggleAction()) {
            if (Button()->isEnabled()) Button()->Click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    TSpeedButton* Button() const { return static_cast<TSpeedButton*>(widget()); }
};

// The text of the iterations field's text part, read (and its caret and
// selection set) by an assistive tool; in screen coordinates.
class TFieldText : public QAccessibleTextInterface {
public:
    explicit TFieldText(const TSpinEdit* field) : m_field(field) {}

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !Edit()->hasSelectedText()) return;
        *startOffset = Edit()->selectionStart();
        *endOffset = *startOffset + Edit()->selectionLength();
    }
    int selectionCount() const override { return Edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex == 0) Edit()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex == 0) Edit()->setSelection(startOffset, endOffset - startOffset);
    }

    int cursorPosition() const override { return Edit()->cursorPosition(); }
    void setCursorPosition(int position) override { Edit()->setCursorPosition(position); }

    QString text(int startOffset, int endOffset) const override {
        const QString all = Edit()->text();
        if (startOffset < 0 || endOffset < startOffset || startOffset > all.size()) return {};
        return all.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(Edit()->text().size()); }

    // From the caret's rectangle, the one the text part reports: the text
    // is short and never scrolled.
    QRect characterRect(int offset) const override {
        const QString all = Edit()->text();
        if (offset < 0 || offset >= all.size()) return {};
        const QFontMetrics metrics = Edit()->fontMetrics();
        const QRect caret = Edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const int x = caret.x() + metrics.horizontalAdvance(all.left(offset)) -
                      metrics.horizontalAdvance(all.left(Edit()->cursorPosition()));
        const QRect local(x, caret.y(), metrics.horizontalAdvance(all.mid(offset, 1)), caret.height());
        return local.translated(Edit()->mapToGlobal(QPoint(0, 0)));
    }
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint local = Edit()->mapFromGlobal(point);
        if (!Edit()->rect().contains(local)) return -1;
        return Edit()->cursorPositionAt(local);
    }

    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = offset;
        return {};
    }

private:
    QLineEdit* Edit() const { return m_field->TextPart(); }

    const TSpinEdit* m_field;
};

// The iterations field. Its name is its caption label's (the label's buddy),
// which the toolkit also gives as the labelled-by relation; its text and
// value are its text part's, which it stands for as a whole: it holds the
// focus, and the text part and the arrows are no objects of their own.
class TSpinEditAccessible : public QAccessibleWidget, public QAccessibleValueInterface, public TFieldText {
public:
    explicit TSpinEditAccessible(TSpinEdit* field)
        : QAccessibleWidget(field, QAccessible::SpinBox), TFieldText(field) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return Field()->Text();
        return QAccessibleWidget::text(t);
    }
    using TFieldText::text;

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = true;
        return s;
    }

    // The number as the window reads it, unclamped while the text is being
    // edited.
    QVariant currentValue() const override { return Field()->Value(); }

    // As typing the number and leaving the field would: clamped into the
    // range, and the window repaints with it.
    void setCurrentValue(const QVariant& value) override {
        bool ok = false;
        const double v = value.toDouble(&ok);
        if (!ok || std::isnan(v)) return;
        const double clamped = std::clamp(v, double(Field()->MinValue()), double(Field()->MaxValue()));
        Field()->SetValue(std::llround(clamped));
    }

    QVariant maximumValue() const override { return Field()->MaxValue(); }
    QVariant minimumValue() const override { return Field()->MinValue(); }
    QVariant minimumStepSize() const override { return Field()->Increment(); }

private:
    TSpinEdit* Field() const { return static_cast<TSpinEdit*>(widget()); }
};

// The field's text part: out of the tree, never showing and holding no
// text, so that a tool skips the toolkit's own events of its text, which the
// field sends again as its own; the toolkit's bridge wants an interface of
// text all the same of an object whose text changes.
class TFieldTextPartAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TFieldTextPartAccessible(QLineEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        s.offscreen = true;
        s.focusable = false;
        s.focused = false;
        return s;
    }

    using QAccessibleWidget::text;
    QString text(int, int) const override { return {}; }
    int characterCount() const override { return 0; }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = offset;
        return {};
    }
};

// The drawing area, which is never shown as a widget of its own: it counts
// as visible where the window is, so that a screen reader reads it.
class TDrawingAreaAccessible : public QAccessibleWidget {
public:
    explicit TDrawingAreaAccessible(TDrawingArea* area) : QAccessibleWidget(area, QAccessible::Graphic) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && Area()->accessibleName().isEmpty()) return QStringLiteral("Drawing area");
        if (t == QAccessible::Description) return Area()->Description();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        const QWidget* window = Area()->window();
        s.invisible = !window->isVisible();
        s.offscreen = !window->isVisible() || window->isMinimized();
        return s;
    }

    // Where the scene shows it, though the widget itself is hidden.
    QRect rect() const override {
        if (!Area()->window()->isVisible()) return {};
        return {Area()->mapToGlobal(QPoint(0, 0)), Area()->size()};
    }

private:
    TDrawingArea* Area() const { return static_cast<TDrawingArea*>(widget()); }
};

QAccessibleInterface* Factory(const QString&, QObject* object) {
    // Asked for each class from the object's own up to QObject: only the
    // exact class answers, so that a subclass of these keeps its own.
    const QMetaObject* meta = object->metaObject();
    if (meta == &TSpeedButton::staticMetaObject) return new TSpeedButtonAccessible(static_cast<TSpeedButton*>(object));
    if (meta == &TSpinEdit::staticMetaObject) return new TSpinEditAccessible(static_cast<TSpinEdit*>(object));
    if (meta == &TDrawingArea::staticMetaObject) return new TDrawingAreaAccessible(static_cast<TDrawingArea*>(object));
    if (meta == &QLineEdit::staticMetaObject) {
        const auto* field = qobject_cast<const TSpinEdit*>(object->parent());
        if (field && field->TextPart() == object)
            return new TFieldTextPartAccessible(static_cast<QLineEdit*>(object));
    }
    return nullptr;
}

}  // namespace

void InstallAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

TDrawingArea::TDrawingArea(QWidget* parent) : QWidget(parent) {}

void TDrawingArea::Describe(int32_t corners, int32_t points) {
    if (corners == m_corners && points == m_points) return;
    m_corners = corners;
    m_points = points;
    if (!QAccessible::isActive()) return;
    QAccessibleEvent event(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}

QString TDrawingArea::Description() const {
    if (m_corners < 0) return {};
    if (m_corners < 2) return m_corners == 1 ? QStringLiteral("1 corner, no curve") : QStringLiteral("No corners, no curve");
    // Each pass doubles the points, starting from the corners.
    const int64_t ratio = m_points % m_corners == 0 ? m_points / m_corners : 0;
    if (!std::has_single_bit(uint64_t(ratio)))
        return QStringLiteral("Polygon of %1 corners, curve of %2 points").arg(m_corners).arg(m_points);
    const int passes = std::countr_zero(uint64_t(ratio));
    return QStringLiteral("Polygon of %1 corners, smoothed at %2 %3 into %4 curve points")
        .arg(m_corners)
        .arg(passes)
        .arg(passes == 1 ? QStringLiteral("pass") : QStringLiteral("passes"))
        .arg(m_points);
}

}  // namespace lumask
