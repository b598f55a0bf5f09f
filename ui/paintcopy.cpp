#include "paintcopy.h"

#include <QPainter>
#include <QPaintDevice>
#include <QRegion>
#include <QWidget>

#include <cstring>

namespace lumask {

namespace {

bool CopyRows(const TPaintTarget& target, const QImage& image, const QRegion& region) {
    if (!target.device || target.device->devType() != QInternal::Image) return false;
    QImage& to = *static_cast<QImage*>(target.device);
    // An opaque RGB32 pixel is the same word in premultiplied ARGB32.
    const bool sameWords =
        to.format() == QImage::Format_RGB32 || to.format() == QImage::Format_ARGB32_Premultiplied;
    if (!sameWords || image.format() != QImage::Format_RGB32 || to.devicePixelRatio() != 1.0 ||
        image.devicePixelRatio() != 1.0)
        return false;

    const QPoint at = target.origin;
    for (const QRect& r : region) {
        const QRect from = r & image.rect() & to.rect().translated(-at);
        if (from.isEmpty()) continue;
        const size_t bytes = size_t(from.width()) * 4;
        for (int y = from.top(); y <= from.bottom(); ++y)
            std::memcpy(to.scanLine(y + at.y()) + qsizetype(from.left() + at.x()) * 4,
                        image.constScanLine(y) + qsizetype(from.left()) * 4, bytes);
    }
    return true;
}

}  // namespace

void PaintImage(QWidget* widget, const TPaintTarget& target, const QImage& image, const QRegion& region) {
    if (CopyRows(target, image, region)) return;
    QPainter painter(widget);
    painter.setClipRegion(region);
    painter.drawImage(0, 0, image);
}

bool TCachedFace::Fits(const QWidget* widget) const {
    const qreal dpr = widget->devicePixelRatioF();
    return m_valid && m_image.size() == widget->size() * dpr && m_image.devicePixelRatio() == dpr;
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
