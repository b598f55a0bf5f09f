// SPDX-License-Identifier: MIT
#include "scroller.h"

#include <QScrollBar>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace lumask {

TScroller::TScroller(QWidget* window, std::function<void()> scrolled)
    : m_window(window),
      m_scrolled(std::move(scrolled)),
      m_h(new QScrollBar(Qt::Horizontal, window)),
      m_v(new QScrollBar(Qt::Vertical, window)),
      m_corner(new QWidget(window)) {
    for (QScrollBar* s : {m_h, m_v}) {
        s->setFocusPolicy(Qt::NoFocus);
        s->setCursor(Qt::ArrowCursor);
        s->hide();
        connect(s, &QScrollBar::valueChanged, this, [this] { ScrollTo({m_h->value(), m_v->value()}); });
    }
    // Filled with the window colour it inherits; it takes the clicks there,
    // as the bars do.
    m_corner->setAutoFillBackground(true);
    m_corner->setCursor(Qt::ArrowCursor);
    m_corner->hide();
}

bool TScroller::Ours(const QWidget* w) const { return w == m_h || w == m_v || w == m_corner; }

void TScroller::Update() {
    const int width = m_window->width(), height = m_window->height();
    // The extent of the visible controls, unscrolled.
    QRect extent;
    // Adding m_offset undoes the shift ScrollTo applied, so the extent is the same at any scroll
    // position. isVisibleTo counts controls even while the window itself is still hidden.
    for (QWidget* w : m_window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isVisibleTo(m_window) && !Ours(w)) extent |= w->geometry().translated(m_offset);
    const int thick = m_window->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // QRect's right() is left + width - 1, hence the + 1; with no visible control the null extent
    // gives 0 and no bar.
    const bool needH = width < extent.right() + 1;
    // The horizontal bar takes height, so it can call for the vertical one: with height 400, bar
    // 15 and controls down to 390, 385 < 390.
    const bool needV = height - (needH ? thick : 0) < extent.bottom() + 1;
    const int visW = width - (needV ? thick : 0);
    const int visH = height - (needH ? thick : 0);
    m_h->setVisible(needH);
    m_v->setVisible(needV);
    m_corner->setVisible(needH && needV);
    m_h->setGeometry(0, height - thick, visW, thick);
    m_v->setGeometry(width - thick, 0, thick, visH);
    m_corner->setGeometry(visW, visH, thick, thick);
    // Lowering the maximum below the current value clamps it, and valueChanged then scrolls the
    // controls back.
    m_h->setRange(0, needH ? extent.right() + 1 - visW : 0);
    m_v->setRange(0, needV ? extent.bottom() + 1 - visH : 0);
    m_h->setPageStep(std::max(1, visW));
    m_v->setPageStep(std::max(1, visH));
    // Does nothing when the clamping above has already brought m_offset in line.
    ScrollTo({m_h->value(), m_v->value()});
}

QRegion TScroller::Covered() const {
    QRegion covered;
    for (const QWidget* w : std::initializer_list<const QWidget*>{m_h, m_v, m_corner})
        if (w->isVisibleTo(m_window)) covered += w->geometry();
    return covered;
}

void TScroller::ScrollTo(QPoint offset) {
    const QPoint delta = offset - m_offset;
    if (delta.isNull()) return;
    m_offset = offset;
    // Hidden controls move too, so that m_offset holds for each one when it is shown later. Going
    // from offset 0 to 30 takes a control from 100 to 70, which Update reads back as 100.
    for (QWidget* w : m_window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!Ours(w)) w->move(w->pos() - delta);
    m_scrolled();
}

}  // namespace lumask
