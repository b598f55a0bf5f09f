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
    Show(FaceOf(caption));
}

template <class Caption>
TLabel::TFace& TLabel::FaceOf(const Caption& caption) {
    for (TFace& face : m_faces)
        if (face.kept && face.caption == caption) return face;
    TFace& face = m_faces[m_oldest];
    m_oldest = (m_oldest + 1) % m_faces.size();
    face.kept = true;
    face.caption = caption;  // into the old caption's storage, where no one shares it
    face.width = -1;
    face.picture.Invalidate();
    return face;
}

void TLabel::SetCaption(const QString& caption) {
    if (caption == text()) return;
    Show(FaceOf(caption));
}

void TLabel::SetCaption(QLatin1StringView caption) {
    if (caption == text()) return;
    Show(FaceOf(caption));
}

void TLabel::Show(TFace& face) {
    m_shown = &face;
    if (face.width < 0) face.width = std::max(1, fontMetrics().horizontalAdvance(face.caption));
    setText(face.caption);  // shares the face's string
    // Fixed, so that a new text asks no layout of the window, which has
    // none: the label's size is its caption's, and only SetCaption sets it.
    setFixedSize(face.width, 13);
}

// Every paint of the window beneath paints the label over it: from the
// caption's picture, drawn again only when the look changes. The window
// colour, then the caption as a plain left-to-right text.
void TLabel::paintEvent(QPaintEvent* event) {
    m_shown->picture.Paint(this, PaintTarget(), event->region(), [this](QPainter& p) {
        p.fillRect(rect(), palette().color(QPalette::Window));
        style()->drawItemText(&p, contentsRect(),
                              QStyle::visualAlignment(layoutDirection(), alignment()) | Qt::TextForceLeftToRight,
                              palette(), isEnabled(), text(), foregroundRole());
    });
}

// A change of the font, the palette, the style or the state changes how
// every caption looks, and the font how wide it is.
void TLabel::changeEvent(QEvent* event) {
    for (TFace& face : m_faces) {
        face.width = -1;
        face.picture.Invalidate();
    }
    QLabel::changeEvent(event);
}

// Over its rectangle the label, not the window, takes the mouse.
void TLabel::mousePressEvent(QMouseEvent* event) { event->accept(); }
void TLabel::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void TLabel::mouseMoveEvent(QMouseEvent* event) { event->accept(); }

}  // namespace lumask
