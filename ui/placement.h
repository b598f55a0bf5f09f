// SPDX-License-Identifier: MIT
// TWindowPlacement: gives a top-level window its outer size, frame and title
// bar included, centred on the primary screen, and says when that is done.
//
// A window manager frames a window only once it manages it, after the window
// has been shown, so the frame is unknown before. The window is therefore
// shown with its client area taking the whole outer size at the centred
// place, and sized and placed again in the screen's own pixels once the
// frame is known: from the extents an X window manager publishes
// (_NET_FRAME_EXTENTS), or else from the window tree (the frame window the
// manager reparented the window into), or none on a bare X server; extents
// that change just after (awesome publishes none at first) are applied too.
// The size goes to the window manager as a move-and-resize message where it
// takes one, else (or where that goes unanswered) as a plain configure
// request; the X border a manager gives the client itself counts as its
// frame (cwm); a place that comes out off
// (Window Maker's reading of the gravity) is asked for once more. Under i3,
// which tiles it, the window is fitted once more when the user makes it
// floating. On Wayland the toolkit draws the frame itself and the
// compositor chooses the place: only the size is set, from the toolkit's
// frame margins.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTimer>

#include <cstdint>
#include <optional>

class QWidget;
class QWindow;

namespace lumask {

class TWindowPlacement : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    TWindowPlacement(QWidget* window, QSize outerSize);
    ~TWindowPlacement() override;

    // Call from the window's first show event, before it is mapped.
    void Begin();
    // The window stands where it will stay: its frame is known and applied,
    // or there is none.
    bool Placed() const { return m_state == State::Placed; }

    // The centred outer rectangle on `screen`, in the same pixels: the outer
    // size at ((width - w) div 2, (height - h) div 2) from the screen's top
    // left, each offset raised to 0, so that the title bar stays on a screen
    // smaller than the window.
    static QRect CentredOuter(QRect screen, QSize outer);
    // A size in the toolkit's pixels as device pixels at a scale factor.
    static QSize DeviceSize(QSize size, qreal scale);

    // The primary screen and the part of it that the window manager leaves
    // to windows, in the screen's own (device) pixels: on X as the server
    // reports them (RandR's primary monitor, the manager's _NET_WORKAREA),
    // elsewhere from the toolkit's screen.
    struct Screen {
        QRect geometry;
        QRect workArea;
    };
    static Screen PrimaryScreen();

signals:
    void WindowPlaced();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    enum class State { Hidden, WaitingForFrame, WaitingForConfigure, Placed };
    enum class Request { MoveResize, Configure };  // how the geometry was last asked for

    void Exposed();
    std::optional<QMargins> ManagerFrame() const;
    void ApplyManagerFrame(QMargins frame);
    void FrameExtentsChanged();
    void ApplyTreeFrame();
    void Apply(QMargins frame);
    void RequestConfigure();
    void MoveResizeUnanswered();
    bool SizeWanted(QSize client) const;
    void Configured();
    void Refit();
    void Finish();
    void StopFiltering();

    QWidget* m_window;
    QSize m_outer;
    State m_state = State::Hidden;
    bool m_filtering = false;  // installed as a native event filter
    uint32_t m_xid = 0;
    uint32_t m_extentsAtom = 0;
    uint32_t m_floatingAtom = 0;  // set on the window while i3 floats it
    bool m_refitted = false;      // fitted once more, after it was made floating
    bool m_managerExtents = false;  // the frame is what the window manager published
    QMargins m_frame;               // in device pixels
    bool m_fitWorkArea = false;     // the outer height is kept within the work area
    QRect m_wantedClient;           // in device pixels, while waiting for the configure
    QPoint m_shift;                 // added to the place asked for once it came out off; asked once
    Request m_movedBy = Request::Configure;
    bool m_moveResizeIgnored = false;  // the manager left a move-and-resize message unanswered
    QTimer m_settle;                // how long the window manager may take
    QTimer m_plainAnswer;           // how long a move-and-resize message may go unanswered
    QTimer m_lateFrame;             // how long after that the extents may still change
};

}  // namespace lumask
