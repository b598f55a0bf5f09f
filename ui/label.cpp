// SPDX-License-Identifier: MIT
#include "label.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QStyle>

#include <algorithm>

namespace lumask {

TLabel::TLabel(const QString& caption, QWidget* parent) : TDirectPainting<QLabel>(parent) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setMargin(0);
    SetCaption(caption);
}

void TLabel::SetCaption(const QString& caption) {
    if (caption == text()) return;
    m_face.Invalidate();
    setText(caption);
    resize(std::max(1, fontMetrics().horizontalAdvance(caption)), 13);
}

// Every paint of the window beneath paints the label over it: from its
// picture, drawn again only when the text or the look changes. The window
// colour, then the caption as a plain left-to-right text.
void TLabel::paintEvent(QPaintEvent* event) {
    m_face.Paint(this, PaintTarget(), event->region(), [this](QPainter& p) {
        p.fillRect(rect(), palette().color(QPalette::Window));
        style()->drawItemText(&p, contentsRect(),
                              QStyle::visualAlignment(layoutDirection(), alignment()) | Qt::TextForceLeftToRight,
                              palette(), isEnabled(), text(), foregroundRole());
    });
}

void TLabel::changeEvent(QEvent* event) {
    m_face.Invalidate();
    QLabel::changeEvent(event);
}

// Over its rectangle the label, not the window, takes the mouse.
void TLabel::mousePressEvent(QMouseEvent* event) { event->accept(); }
void TLabel::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void TLabel::mouseMoveEvent(QMouseEvent* event) { event->accept(); }

}  // namespace lumask
