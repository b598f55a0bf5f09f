// SPDX-License-Identifier: MIT
// Putting a widget's finished picture where its paint event draws, in one
// copy: for a paint of the window that is the toolkit's backing store, from
// which it flushes to the screen.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>

class QFont;
class QPaintDevice;
class QRegion;
class QWidget;

namespace lumask {

// The device a widget's paint event draws on, as the toolkit redirected it
// (the window's backing store, or the target of a render), and the widget's
// origin on it.
struct TPaintTarget {
    QPaintDevice* device = nullptr;
    QPoint origin;
};

// A widget class that reads its paint target: redirected() is protected, so
// only the widget itself can ask.
template <class Widget>
class TDirectPainting : public Widget {
protected:
    using Widget::Widget;

    // Where this paint event draws.
    TPaintTarget PaintTarget() const {
        QPoint offset;
        QPaintDevice* device = this->redirected(&offset);
        return {device, -offset};
    }
};

// Copies the 32-bit pixel words of `from` to `to`, shifted by `offset`,
// over the part of `region` inside `within`, clipped to both images.
void CopyPixelsWithin(const QImage& from, QImage& to, const QRegion& region, const QRect& within, QPoint offset);
// The same over one rectangle, which needs no region made.
void CopyPixelsWithin(const QImage& from, QImage& to, const QRect& rect, const QRect& within, QPoint offset);

// Paints `image`, the widget's picture in its own coordinates, over
// `region`. Where the target is an image of the same pixel words at scale 1,
// the rows are copied straight into it: no painter, no format conversion, no
// helper threads. Anything else goes through a QPainter.
void PaintImage(QWidget* widget, const TPaintTarget& target, const QImage& image, const QRegion& region);

// Paints a picture that changes only in parts: all of `region` where the
// target may not hold the last picture painted (the first paint, a new
// backing store, one the rows cannot be copied into, or after Invalidate),
// else only its parts inside the rectangles in which the picture may have
// changed since.
class TPartialPaint {
public:
    void Invalidate() { m_known = false; }
    template <class Rects>
    void Paint(QWidget* widget, const TPaintTarget& target, const QImage& image, const QRegion& region,
               const Rects& changed) {
        QImage* rows = Holds(target, image);
        if (!rows) {
            PaintImage(widget, target, image, region);
            Remember(target, image);
            return;
        }
        for (const QRect& r : changed)
            if (!r.isEmpty()) CopyPixelsWithin(image, *rows, region, r, target.origin);
    }

private:
    // The target's image, if it holds the last picture painted.
    QImage* Holds(const TPaintTarget& target, const QImage& image) const;
    void Remember(const TPaintTarget& target, const QImage& image);

    bool m_known = false;
    const void* m_bits = nullptr;
    QSize m_size;
    qsizetype m_stride = 0;
};

// A widget's own picture kept between paints, so that a paint of the window
// around it costs the widget one copy; the widget draws it again only after
// a change of what it shows (Invalidate), or of its size or scale.
class TCachedFace {
public:
    void Invalidate() { m_valid = false; }

    // Paints the widget from its picture, first drawing the picture with
    // draw(QPainter&) in the widget's coordinates when it is out of date.
    template <class Draw>
    void Paint(QWidget* widget, const TPaintTarget& target, const QRegion& region, Draw draw) {
        if (!Fits(widget)) {
            QPainter painter(Prepare(widget));
            painter.setFont(ShownFont(widget));
            draw(painter);
        }
        PaintImage(widget, target, m_image, region);
    }

private:
    bool Fits(const QWidget* widget) const;
    QImage* Prepare(const QWidget* widget);
    static QFont ShownFont(const QWidget* widget);

    QImage m_image;
    bool m_valid = false;
};

}  // namespace lumask
