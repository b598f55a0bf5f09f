// SPDX-License-Identifier: MIT
#include "accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QVariant>

#include <algorithm>
#include <bit>
#include <cmath>

#include "speedbutton.h"
#include "spinedit.h"

namespace lumask {

namespace {

// A mode toggle. The toolkit's bridge makes a checkable button a toggle
// button; down is both checked and pressed, which screen readers read as
// "pressed" whichever they look at.
class TSpeedButtonAccessible : public QAccessibleWidget {
public:
    explicit TSpeedButtonAccessible(TSpeedButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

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

// The iterations field. Its name is its caption label's (the label's buddy),
// which the toolkit also gives as the labelled-by relation.
class TSpinEditAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit TSpinEditAccessible(TSpinEdit* field) : QAccessibleWidget(field, QAccessible::SpinBox) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return Field()->Text();
        return QAccessibleWidget::text(t);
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
