// SPDX-License-Identifier: MIT
// A window behind a control under test that counts the mouse events
// reaching it, for checking that the control keeps them.
#pragma once

#include <QWidget>

namespace lumask {

class TMouseCountingWidget : public QWidget {
public:
    int mouseEvents = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++mouseEvents; }
    void mouseReleaseEvent(QMouseEvent*) override { ++mouseEvents; }
    void mouseMoveEvent(QMouseEvent*) override { ++mouseEvents; }
    void mouseDoubleClickEvent(QMouseEvent*) override { ++mouseEvents; }
};

}  // namespace lumask
