// SPDX-License-Identifier: MIT
// TSpeedButton: a flat toggle drawn on its parent's surface, grouped with its
// siblings of the same GroupIndex so that at most one of them is down.
//
// Only a user click notifies: Clicked() is emitted after Down has flipped, so
// the handler sees the new state. A toggle raised by the group, or set from
// the program, emits nothing.
#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

#include "paintcopy.h"

class QEvent;
class QHideEvent;
class QMouseEvent;
class QPaintEvent;

namespace lumask {

class TSpeedButton : public TDirectPainting<QWidget> {
    Q_OBJECT

public:
    explicit TSpeedButton(QWidget* parent = nullptr);
    explicit TSpeedButton(const QString& caption, QWidget* parent = nullptr);

    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);

    // Toggles with the same non-zero GroupIndex and the same parent form one
    // group. GroupIndex 0 makes a plain button that never stays down.
    int GroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int index);

    // With AllowAllUp off, clicking the down toggle of a group leaves it down.
    bool AllowAllUp() const { return m_allowAllUp; }
    void SetAllowAllUp(bool allow) { m_allowAllUp = allow; }

    bool Down() const { return m_down; }
    // From the program: changes state and look only, emits no Clicked();
    // setting one down raises the group's other down toggle as a click would.
    void SetDown(bool down);

    // A click, as a left press and release over the toggle make it (and an
    // assistive tool's press): Down flips where the group lets it, then
    // Clicked() is emitted.
    void Click();

    QSize sizeHint() const override;

signals:
    // A left press and release over this toggle, after Down has flipped.
    void Clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Repaint();
    void DownChanged();
    void ApplyDown(bool down);
    void RaiseOthers();
    void CancelPress();

    QString m_caption;
    int m_groupIndex = 0;
    bool m_allowAllUp = false;
    bool m_down = false;
    bool m_pressed = false;  // the left button went down over this toggle
    bool m_over = false;     // ... and the pointer is over it now
    TCachedFace m_face;
};

}  // namespace lumask
