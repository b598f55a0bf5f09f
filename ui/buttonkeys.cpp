// SPDX-License-Identifier: MIT
#include "buttonkeys.h"

#include <QKeyEvent>
#include <QPushButton>

#include <utility>

namespace lumask {

TButtonKeys::TButtonKeys(std::function<void(bool next)> moveFocus) : m_moveFocus(std::move(moveFocus)) {}

void TButtonKeys::Watch(QAbstractButton* button) { button->installEventFilter(this); }

// Returning true keeps the key from the control; false lets the control handle it as usual. Key
// releases pass through.
bool TButtonKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* k = static_cast<const QKeyEvent*>(event);
    switch (k->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            m_moveFocus(false);
            return true;
        case Qt::Key_Right:
        case Qt::Key_Down:
            m_moveFocus(true);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // A check box fails the cast, so Enter goes on to it. The keypad's Enter carries
            // KeypadModifier, which is masked out; Shift+Enter still has a modifier left and is
            // not a press.
            if (auto* button = qobject_cast<QPushButton*>(watched);
                button && (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                button->click();
                return true;
            }
            return false;
        default:
            return false;
    }
}

}  // namespace lumask
