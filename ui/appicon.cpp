// SPDX-License-Identifier: MIT
#include "appicon.h"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QRectF>

namespace lumask {

namespace {

// The picture on a 32-unit square, in the SVG's sense: a stroke is centred
// on its outline, so the 1-unit square's edges sit on half units and cover
// whole pixels at 32 x 32.
constexpr qreal Units = 32;

// Both renderers below walk this record, so a new kind or field needs handling in MainIconImage
// and in MainIconSvg alike, or the two pictures drift apart. Any kind other than Ellipse is drawn
// as a rectangle.
struct TIconShape {
    enum TKind { Rect, Ellipse } kind;
    QRectF box;
    // Red, green and blue as 0xRRGGBB; QColor::fromRgb ignores the alpha byte, so the zero there
    // still gives an opaque colour.
    QRgb colour;
    qreal stroke;  // 0: filled
};

// Painted in this order, later shapes over earlier ones. The background must stay first, and the
// markers last: the one spanning 3 to 6 covers the corner of the blue outline, whose stroke runs
// from 4 to 5.
const TIconShape IconShapes[] = {
    {TIconShape::Rect, {0, 0, 32, 32}, 0xc0c0c0, 0},        // the window colour
    {TIconShape::Rect, {4.5, 4.5, 23, 23}, 0x0000ff, 1},    // the polygon
    {TIconShape::Ellipse, {7, 7, 18, 18}, 0xff0000, 2},     // its smoothing
    {TIconShape::Rect, {3, 3, 3, 3}, 0x000000, 0},          // the corner markers
    {TIconShape::Rect, {26, 3, 3, 3}, 0x000000, 0},
    {TIconShape::Rect, {26, 26, 3, 3}, 0x000000, 0},
    {TIconShape::Rect, {3, 26, 3, 3}, 0x000000, 0},
};

QString Number(qreal v) { return QString::number(v, 'g', 6); }

}  // namespace

QImage MainIconImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it is cleared before anything is blended onto
    // it.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Units is a qreal, so the division keeps its fraction: size 48 scales by 1.5. Pen widths
    // scale along with the boxes.
    p.scale(size / Units, size / Units);
    for (const TIconShape& s : IconShapes) {
        const QColor colour = QColor::fromRgb(s.colour);
        if (s.stroke > 0) {
            p.setPen(QPen(colour, s.stroke));
            p.setBrush(Qt::NoBrush);
        } else {
            // The painter keeps its pen and brush from shape to shape, so each branch sets both.
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
        }
        if (s.kind == TIconShape::Ellipse) {
            p.drawEllipse(s.box);
        } else {
            p.drawRect(s.box);
        }
    }
    return image;
}

QString MainIconSvg() {
    QString svg = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" viewBox=\"0 0 %1 %1\">\n")
                      .arg(Number(Units));
    for (const TIconShape& s : IconShapes) {
        const QString colour = QColor::fromRgb(s.colour).name();
        const QString paint = s.stroke > 0
            ? QStringLiteral("fill=\"none\" stroke=\"%1\" stroke-width=\"%2\"").arg(colour, Number(s.stroke))
            : QStringLiteral("fill=\"%1\"").arg(colour);
        if (s.kind == TIconShape::Ellipse) {
            // An SVG ellipse takes a centre and radii, not a box: {7, 7, 18, 18} becomes cx 16, cy
            // 16, rx 9, ry 9.
            svg += QStringLiteral("  <ellipse cx=\"%1\" cy=\"%2\" rx=\"%3\" ry=\"%4\" %5/>\n")
                       .arg(Number(s.box.center().x()), Number(s.box.center().y()),
                            Number(s.box.width() / 2), Number(s.box.height() / 2), paint);
        } else {
            svg += QStringLiteral("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" %5/>\n")
                       .arg(Number(s.box.x()), Number(s.box.y()), Number(s.box.width()),
                            Number(s.box.height()), paint);
        }
    }
    return svg + QStringLiteral("</svg>\n");
}

// Needs a running QGuiApplication, as QPixmap does.
QIcon MainIcon() {
    QIcon icon;
    for (const int size : MainIconSizes) icon.addPixmap(QPixmap::fromImage(MainIconImage(size)));
    return icon;
}

}  // namespace lumask
