// SPDX-License-Identifier: MIT
// TLabel: a label drawn on the window's surface.
//
// It paints its whole rectangle with the window colour and is not opaque, so
// a change of its text repaints the window beneath it. Its width follows its
// caption. It takes the mouse input over its rectangle.
#pragma once

#include <QLabel>
#include <QString>

#include <array>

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
    // The same for a caption formed on the stack: one that the label shows
    // already, or showed a moment ago, makes no string.
    void SetCaption(QLatin1StringView caption);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // A caption's width and picture in the label's look. Shaping a text
    // through the toolkit, once to measure it and once to draw it, is most
    // of what a new caption costs; a pointer going back and forth over a few
    // grid cells shows the same few captions again and again.
    struct TFace {
        bool kept = false;
        QString caption;
        int width = -1;  // not measured yet
        TCachedFace picture;
    };
    static constexpr size_t FaceCount = 8;

    // The face of `caption` (a QString or a QLatin1StringView), the oldest
    // one taken for it where none is kept.
    template <class Caption>
    TFace& FaceOf(const Caption& caption);
    void Show(TFace& face);

    std::array<TFace, FaceCount> m_faces;
    size_t m_oldest = 0;
    TFace* m_shown = nullptr;  // the face of text()
};

}  // namespace lumask
