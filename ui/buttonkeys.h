// SPDX-License-Identifier: MIT
// TButtonKeys: the arrow keys and Enter on a window's push buttons and check
// boxes. Left and Up move the focus to the previous control in tab order,
// Right and Down to the next; Enter (Return or the keypad's Enter, with no
// modifier key) presses a focused push button. Every other key is the
// control's own.
#pragma once

#include <QObject>

#include <functional>

class QAbstractButton;
class QEvent;

namespace lumask {

class TButtonKeys : public QObject {
public:
    // moveFocus(true) moves the focus to the next control, (false) to the
    // previous one.
    explicit TButtonKeys(std::function<void(bool next)> moveFocus);

    void Watch(QAbstractButton* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(bool next)> m_moveFocus;
};

}  // namespace lumask
