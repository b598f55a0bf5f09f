// SPDX-License-Identifier: MIT
// TScroller: scroll bars for a window that is smaller than the extent of its
// visible controls. Scrolling moves every control of the window, placeholders
// included; what the window draws itself keeps its client coordinates. Where
// both bars show, the square between them has the window's colour.
#pragma once

#include <QObject>
#include <QPoint>
#include <QRegion>

#include <functional>

class QScrollBar;
class QWidget;

namespace lumask {

class TScroller : public QObject {
public:
    // Makes the two bars and their corner, hidden, as the window's topmost
    // children; create it after the controls. `scrolled` runs after each move
    // of the controls.
    TScroller(QWidget* window, std::function<void()> scrolled);

    // Shows, hides and sizes the bars for the window's size and scrolls back
    // as far as the larger window needs; call after each resize.
    void Update();
    // What the visible bars and their corner cover of the window.
    QRegion Covered() const;

private:
    bool Ours(const QWidget* w) const;
    void ScrollTo(QPoint offset);

    QWidget* m_window;
    std::function<void()> m_scrolled;
    QScrollBar* m_h = nullptr;
    QScrollBar* m_v = nullptr;
    QWidget* m_corner = nullptr;
    QPoint m_offset;
};

}  // namespace lumask
