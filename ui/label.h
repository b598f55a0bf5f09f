// SPDX-License-Identifier: MIT
// TLabel: a label drawn on the window's surface.
//
// It paints its whole rectangle with the window colour and is not opaque, so
// a change of its text repaints the window beneath it. Its width follows its
// caption. It takes the mouse input over its rectangle.
#pragma once

#include <QLabel>
#include <QString>

#include "paintcopy.h"

class QEvent;
class QMouseEvent;
class QPaintEvent;
class QWidget;

namespace lumask {

class TLabel : public TDirectPainting<QLabel> {
public:
    TLabel(const QString& caption, QWidget* parent);
    // The same text again changes nothing, so it repaints nothing.
    void SetCaption(const QString& caption);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    TCachedFace m_face;
};

}  // namespace lumask
