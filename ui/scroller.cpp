// SPDX-License-Identifier: MIT
#include "scroller.h"

#include <QScrollBar>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace lumask {

TScroller::TScroller(QWidget* window, std::function<void()> scrolled)
    : m_window(window),
      m_scrolled(std::move(scrolled)),
      m_h(new QScrollBar(Qt::Horizontal, window)),
      m_v(new QScrollBar(Qt::Vertical, window)) {
    for (QScrollBar* s : {m_h, m_v}) {
        s->setFocusPolicy(Qt::NoFocus);
        s->setCursor(Qt::ArrowCursor);
        s->hide();
        connect(s, &QScrollBar::valueChanged, this, [this] { ScrollTo({m_h->value(), m_v->value()}); });
    }
}

void TScroller::Update() {
    const int width = m_window->width(), height = m_window->height();
    // The extent of the visible controls, unscrolled.
    QRect extent;
    for (QWidget* w : m_window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isVisibleTo(m_window) && w != m_h && w != m_v) extent |= w->geometry().translated(m_offset);
    const int thick = m_window->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const bool needH = width < extent.right() + 1;
    const bool needV = height - (needH ? thick : 0) < extent.bottom() + 1;
    const int visW = width - (needV ? thick : 0);
    const int visH = height - (needH ? thick : 0);
    m_h->setVisible(needH);
    m_v->setVisible(needV);
    m_h->setGeometry(0, height - thick, visW, thick);
    m_v->setGeometry(width - thick, 0, thick, visH);
    m_h->setRange(0, needH ? extent.right() + 1 - visW : 0);
    m_v->setRange(0, needV ? extent.bottom() + 1 - visH : 0);
    m_h->setPageStep(std::max(1, visW));
    m_v->setPageStep(std::max(1, visH));
    ScrollTo({m_h->value(), m_v->value()});
}

QRegion TScroller::Covered() const {
    QRegion covered;
    for (const QScrollBar* s : {m_h, m_v})
        if (s->isVisibleTo(m_window)) covered += s->geometry();
    return covered;
}

void TScroller::ScrollTo(QPoint offset) {
    const QPoint delta = offset - m_offset;
    if (delta.isNull()) return;
    m_offset = offset;
    for (QWidget* w : m_window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w != m_h && w != m_v) w->move(w->pos() - delta);
    m_scrolled();
}

}  // namespace lumask
