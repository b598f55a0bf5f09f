// SPDX-License-Identifier: MIT
// TMouseRouter: decides which mouse events belong to the window itself and
// hands those to its move and release handlers.
//
// A move or release belongs to the window while the pointer is over its free
// surface (no visible child widget under it) and no capture is in progress.
// A left press there captures the pointer for the window until the release:
// the moves and the release are the window's wherever the pointer goes,
// outside the window too. A left press over a control captures it for that
// control: until the release nothing is the window's. Other buttons capture
// nothing.
//
// The router reads the events as the window's QWindow receives them from the
// platform plugin, before Qt hands them to a widget: each arrives once (not
// again for each parent of a widget that ignores it), at its fractional
// position, whichever widget Qt then gives it to.
#pragma once

#include <QObject>
#include <QPoint>
#include <QWindow>

#include <cstdint>
#include <functional>

class QEvent;
class QMouseEvent;
class QWidget;

namespace lumask {

// Held buttons and modifier keys of a mouse event, as a set of flags.
using TShiftState = unsigned;
inline constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

class TMouseRouter : public QObject {
public:
    // Client coordinates of the pixel that contains the pointer.
    using MoveHandler = std::function<void(TShiftState shift, int32_t x, int32_t y)>;
    using UpHandler = std::function<void(TMouseButton button, TShiftState shift, int32_t x, int32_t y)>;

    // Routes the mouse events of the top-level `window` once Watch has been
    // given its system window.
    TMouseRouter(QWidget* window, MoveHandler move, UpHandler up);
    // Filters the events the system delivers to `handle`, the window's
    // QWindow (from its first show on; watching it again changes nothing).
    void Watch(QWindow* handle) { handle->installEventFilter(this); }

    // Ends a capture in progress, as a modal box that takes the pointer does.
    void CancelCapture() { m_capture = Capture::None; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Capture { None, Window, Control };

    void Pressed(const QMouseEvent* event);
    void Moved(const QMouseEvent* event);
    void Released(const QMouseEvent* event);
    bool OverFreeSurface(QPoint p) const;
    // Whether an event at p is the window's: while its left-button capture
    // lasts, or over its free surface while nothing is captured.
    bool ForWindow(QPoint p) const;

    QWidget* m_window;
    MoveHandler m_move;
    UpHandler m_up;
    Capture m_capture = Capture::None;
};

}  // namespace lumask
