// SPDX-License-Identifier: MIT
#include "paintcopy.h"

#include <QFont>
#include <QPainter>
#include <QPaintDevice>
#include <QRegion>
#include <QWidget>

#include <cstring>

namespace lumask {

namespace {

// The target as an image that takes the picture's rows as they are: the same
// pixel words at scale 1. An opaque RGB32 pixel is the same word in
// premultiplied ARGB32.
QImage* RowTarget(const TPaintTarget& target, const QImage& image) {
    if (!target.device || target.device->devType() != QInternal::Image) return nullptr;
    QImage* to = static_cast<QImage*>(target.device);
    const bool sameWords =
        to->format() == QImage::Format_RGB32 || to->format() == QImage::Format_ARGB32_Premultiplied;
    if (!sameWords || image.format() != QImage::Format_RGB32 || to->devicePixelRatio() != 1.0 ||
        image.devicePixelRatio() != 1.0)
        return nullptr;
    return to;
}

// Copies the pixel words of `r`, which lies inside `from`, to the same place
// shifted by `offset` in `to`, where it lies inside too.
void CopyPixels(const QImage& from, QImage& to, const QRect& r, QPoint offset) {
    const size_t bytes = size_t(r.width()) * 4;
    for (int y = r.top(); y <= r.bottom(); ++y)
        std::memcpy(to.scanLine(y + offset.y()) + qsizetype(r.left() + offset.x()) * 4,
                    from.constScanLine(y) + qsizetype(r.left()) * 4, bytes);
}

}  // namespace

void CopyPixelsWithin(const QImage& from, QImage& to, const QRegion& region, const QRect& within, QPoint offset) {
    for (const QRect& r : region) CopyPixelsWithin(from, to, r, within, offset);
}

void CopyPixelsWithin(const QImage& from, QImage& to, const QRect& rect, const QRect& within, QPoint offset) {
    const QRect part = rect & from.rect() & to.rect().translated(-offset) & within;
    if (!part.isEmpty()) CopyPixels(from, to, part, offset);
}

void PaintImage(QWidget* widget, const TPaintTarget& target, const QImage& image, const QRegion& region) {
    if (QImage* rows = RowTarget(target, image)) {
        CopyPixelsWithin(image, *rows, region, image.rect(), target.origin);
        return;
    }
    QPainter painter(widget);
    painter.setClipRegion(region);
    painter.drawImage(0, 0, image);
}

QImage* TPartialPaint::Holds(const TPaintTarget& target, const QImage& image) const {
    QImage* to = m_known ? RowTarget(target, image) : nullptr;
    const bool same = to && to->constBits() == m_bits && to->size() == m_size && to->bytesPerLine() == m_stride;
    return same ? to : nullptr;
}

void TPartialPaint::Remember(const TPaintTarget& target, const QImage& image) {
    const QImage* to = RowTarget(target, image);
    m_known = to != nullptr;
    m_bits = to ? to->constBits() : nullptr;
    m_size = to ? to->size() : QSize();
    m_stride = to ? to->bytesPerLine() : 0;
}

bool TCachedFace::Fits(const QWidget* widget) const {
    const qreal dpr = widget->devicePixelRatioF();
    return m_valid && m_image.size() == widget->size() * dpr && m_image.devicePixelRatio() == dpr;
}

// A painter on an image starts with the application's font, which a platform
// theme may replace, and keeps it for every property that the font it is
// given does not mark as set: the toolkit marks none in a font that a widget
// inherits. The widget's font is the one it shows.
QFont TCachedFace::ShownFont(const QWidget* widget) {
    QFont font = widget->font();
    font.setResolveMask(QFont::AllPropertiesResolved);
    return font;
}

QImage* TCachedFace::Prepare(const QWidget* widget) {
    const qreal dpr = widget->devicePixelRatioF();
    const QSize size = widget->size() * dpr;
    if (m_image.size() != size) m_image = QImage(size, QImage::Format_RGB32);
    m_image.setDevicePixelRatio(dpr);
    // What lies under a widget that leaves a pixel unpainted.
    m_image.fill(widget->palette().color(QPalette::Window));
    m_valid = true;
    return &m_image;
}

}  // namespace lumask
