// SPDX-License-Identifier: MIT
#include "speedbutton.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace lumask {

TSpeedButton::TSpeedButton(QWidget* parent) : TSpeedButton(QString(), parent) {}

TSpeedButton::TSpeedButton(const QString& caption, QWidget* parent)
    : TDirectPainting<QWidget>(parent), m_caption(caption) {
    // Never takes the focus, and sets no cursor: the window's cursor shows
    // over it. Pointer input over it is its own, buttons held or not, so
    // none of it reaches the window underneath.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_NoMousePropagation);
    resize(sizeHint());
}

void TSpeedButton::SetCaption(const QString& caption) {
    m_caption = caption;
    Repaint();
}

void TSpeedButton::SetGroupIndex(int index) {
    m_groupIndex = index;
    if (m_groupIndex == 0 && m_down) ApplyDown(false);
}

void TSpeedButton::SetDown(bool down) {
    if (m_groupIndex == 0) down = false;
    if (down != m_down) ApplyDown(down);
}

QSize TSpeedButton::sizeHint() const { return {23, 22}; }

void TSpeedButton::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton) return;
    m_pressed = true;
    m_over = true;
    Repaint();
}

// The second press of a double click arrives as a double click; treating it
// as a press makes a double click two clicks.
void TSpeedButton::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void TSpeedButton::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (!m_pressed) return;
    const bool over = rect().contains(event->position().toPoint());
    if (over != m_over) {
        m_over = over;
        Repaint();
    }
}

void TSpeedButton::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton || !m_pressed) return;
    const bool over = rect().contains(event->position().toPoint());
    CancelPress();
    if (over) Click();
}

// A press can end without a release reaching the toggle (another window or
// an error box takes over); it must then not click later.
bool TSpeedButton::event(QEvent* event) {
    const bool lost = event->type() == QEvent::WindowDeactivate ||
                      (event->type() == QEvent::EnabledChange && !isEnabled());
    if (lost) CancelPress();
    return QWidget::event(event);
}

void TSpeedButton::hideEvent(QHideEvent*) { CancelPress(); }

void TSpeedButton::Repaint() {
    m_face.Invalidate();
    update();
}

void TSpeedButton::changeEvent(QEvent* event) {
    m_face.Invalidate();
    QWidget::changeEvent(event);
}

// Every paint of the window beneath paints the toggle over it: from its
// picture, drawn again only when its state or look changes.
void TSpeedButton::paintEvent(QPaintEvent* event) {
    m_face.Paint(this, PaintTarget(), event->region(), [this](QPainter& painter) {
        QStyleOptionButton option;
        option.initFrom(this);
        option.text = m_caption;
        const bool sunken = m_down || (m_pressed && m_over);
        option.state |= sunken ? QStyle::State_Sunken : QStyle::State_Raised;
        if (m_down) option.state |= QStyle::State_On;
        style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, &painter, this);
        QRect textRect = rect();
        if (sunken) textRect.translate(1, 1);
        style()->drawItemText(&painter, textRect, Qt::AlignCenter, palette(), isEnabled(), m_caption,
                              QPalette::ButtonText);
    });
}

void TSpeedButton::Click() {
    // A down toggle stays down when its group must keep one down.
    const bool stays = m_down && !m_allowAllUp;
    if (m_groupIndex != 0 && !stays) ApplyDown(!m_down);
    // A screen reader speaks the state of what the user works on, which it
    // learns from a focus event: so a clicked toggle elsewhere, which takes
    // the focus, is read with its new state. This one leaves the keyboard
    // focus where it is, and becomes only the screen reader's.
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
    emit Clicked();
}

void TSpeedButton::ApplyDown(bool down) {
    m_down = down;
    if (m_down) RaiseOthers();
    DownChanged();
}

// Looks different now, and reads so to an assistive tool.
void TSpeedButton::DownChanged() {
    Repaint();
    if (!QAccessible::isActive()) return;
    QAccessible::State changed;
    changed.checked = true;
    changed.pressed = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

// Silently: a toggle raised by the group emits nothing.
void TSpeedButton::RaiseOthers() {
    QWidget* parent = parentWidget();
    if (!parent || m_groupIndex == 0) return;
    for (TSpeedButton* other : parent->findChildren<TSpeedButton*>(Qt::FindDirectChildrenOnly)) {
        if (other != this && other->m_groupIndex == m_groupIndex && other->m_down) {
            other->m_down = false;
            other->DownChanged();
        }
    }
}

void TSpeedButton::CancelPress() {
    if (!m_pressed) return;
    m_pressed = false;
    m_over = false;
    Repaint();
}

}  // namespace lumask
