// SPDX-License-Identifier: MIT
#include "mouserouter.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <optional>
#include <utility>

namespace lumask {

namespace {

// Clamped to the 32-bit range, which no pointer position comes near.
int32_t FloorCoord(qreal v) {
    const double f = std::floor(double(v));
    return f <= INT32_MIN ? INT32_MIN : f >= INT32_MAX ? INT32_MAX : int32_t(f);
}

// The pixel that contains the pointer: a position is floored, never rounded,
// also where a scale factor puts the pointer between two of the window's
// pixels, or the last device pixel of a grid cell would snap into the next
// cell.
QPoint FloorPoint(QPointF p) { return QPoint(FloorCoord(p.x()), FloorCoord(p.y())); }

TShiftState ShiftOf(const QMouseEvent* e) {
    TShiftState s = 0;
    const Qt::KeyboardModifiers m = e->modifiers();
    if (m & Qt::ShiftModifier) s |= ssShift;
    if (m & Qt::AltModifier) s |= ssAlt;
    if (m & Qt::ControlModifier) s |= ssCtrl;
    const Qt::MouseButtons b = e->buttons();
    if (b & Qt::LeftButton) s |= ssLeft;
    if (b & Qt::RightButton) s |= ssRight;
    if (b & Qt::MiddleButton) s |= ssMiddle;
    return s;
}

// The released button, if it is one the handlers know.
std::optional<TMouseButton> ButtonOf(Qt::MouseButton b) {
    switch (b) {
        case Qt::LeftButton: return TMouseButton::mbLeft;
        case Qt::RightButton: return TMouseButton::mbRight;
        case Qt::MiddleButton: return TMouseButton::mbMiddle;
        default: return std::nullopt;
    }
}

}  // namespace

TMouseRouter::TMouseRouter(QWidget* window, MoveHandler move, UpHandler up)
    : m_window(window), m_move(std::move(move)), m_up(std::move(up)) {}

bool TMouseRouter::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window->windowHandle()) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            Pressed(static_cast<const QMouseEvent*>(event));
            break;
        case QEvent::MouseMove:
            Moved(static_cast<const QMouseEvent*>(event));
            break;
        case QEvent::MouseButtonRelease:
            Released(static_cast<const QMouseEvent*>(event));
            break;
        default:
            break;
    }
    return false;
}

bool TMouseRouter::OverFreeSurface(QPoint p) const { return m_window->rect().contains(p) && !m_window->childAt(p); }

bool TMouseRouter::ForWindow(QPoint p) const {
    return m_capture == Capture::Window || (m_capture == Capture::None && OverFreeSurface(p));
}

void TMouseRouter::Pressed(const QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && m_capture == Capture::None)
        m_capture = OverFreeSurface(FloorPoint(e->position())) ? Capture::Window : Capture::Control;
}

void TMouseRouter::Moved(const QMouseEvent* e) {
    const QPoint p = FloorPoint(e->position());
    if (ForWindow(p)) m_move(ShiftOf(e), p.x(), p.y());
}

// Where the release goes is decided by the capture it ends.
void TMouseRouter::Released(const QMouseEvent* e) {
    const QPoint p = FloorPoint(e->position());
    const bool forWindow = ForWindow(p);
    if (e->button() == Qt::LeftButton) m_capture = Capture::None;
    const std::optional<TMouseButton> button = ButtonOf(e->button());
    if (button && forWindow) m_up(*button, ShiftOf(e), p.x(), p.y());
}

}  // namespace lumask
